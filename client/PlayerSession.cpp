#include "client/PlayerSession.h"

#include "model/Replay.h"
#include "protocol/Convert.h"
#include "protocol/Messages.h"
#include "protocol/RejoinToken.h"
#include "protocol/TurnAnnouncement.h"
#include "protocol/Wire.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace krachberg {

using namespace player;

namespace {

// Some gun took damage on the way from one state to the other.
bool damageRose(const TSpiel& before, const TSpiel& after)
{
    for (std::int32_t j = 1; j <= SlotCount; ++j)
        if (after.Players[j].Damage > before.Players[j].Damage)
            return true;
    return false;
}

// Whole seconds, rounded up: "in 0 Sekunden" would be there already.
QString retryText(std::int64_t leftMs)
{
    const std::int64_t seconds = std::max<std::int64_t>(1, (std::max<std::int64_t>(0, leftMs) + 999) / 1000);
    const QString when = seconds == 1 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(seconds);
    return QString::fromUtf8(RetryNotice).arg(when);
}

} // namespace

// One call's output as it grows, and the time of the call.
class TPlayerSession::TStep {
public:
    explicit TStep(TPlayerTime now) : now(now) {}

    template <typename Effect>
    void add(Effect effect)
    {
        output.effects.emplace_back(std::move(effect));
    }

    // Runs one part of the call: an exception ends it at that point, what it did before stays
    // done, and the exception's text is reported.
    template <typename Part>
    void run(Part&& part)
    {
        try {
            part();
        } catch (const std::exception& e) {
            add(TError{QString::fromUtf8(e.what())});
        }
    }

    const TPlayerTime now;
    TPlayerOutput output;
    // The turn became this player's in this call.
    bool newTurn = false;
};

TPlayerSession::TPlayerSession(TSurface* paintBox) : m_spiel(paintBox) {}

void TPlayerSession::setAutoPlay(const TAutoPlay& play, TAutoAim& aim)
{
    m_auto = play;
    m_aim = &aim;
}

// ---- the host's messages

TPlayerOutput TPlayerSession::read(QByteArrayView bytes, TPlayerTime now)
{
    TStep step(now);
    for (const QByteArray& message : m_framer.take(bytes))
        step.run([&] { handle(step, message); });
    return finish(step);
}

TPlayerOutput TPlayerSession::handleMessage(QByteArrayView message, TPlayerTime now)
{
    TStep step(now);
    step.run([&] { handle(step, message); });
    return finish(step);
}

void TPlayerSession::handle(TStep& step, QByteArrayView message)
{
    if (m_hostLost || m_left)
        return;
    const THostMessage m = parseHostMessage(message);
    switch (m.code) {
    case THostCode::Welcome:
    case THostCode::WelcomeRunning:
        welcome(step, m.code, m.payload);
        autoWelcomed(step, m.code == THostCode::WelcomeRunning);
        step.add(TNotice{m.code == THostCode::WelcomeRunning ? TEvent::WelcomedRunning : TEvent::Welcomed});
        return;
    case THostCode::WaitForPlayers:
        waitForPlayers(step, m.payload);
        step.add(TNotice{TEvent::WaitingForPlayers});
        return;
    case THostCode::InviteToStart:
        invitedToStart(step, m.payload);
        step.add(TNotice{TEvent::InvitedToStart});
        return;
    case THostCode::StartedBy:
        m_state = TPlayState::Waiting;
        step.add(TShowStart{false});
        showAiming(step, false);
        step.add(TStatus{QStringLiteral("Spiel wurde gestartet von ") + fromWire(m.payload)});
        stopAutoWaits();
        step.add(TNotice{TEvent::GameStarted});
        return;
    case THostCode::NextMove:
        nextMove(step, m.payload);
        step.add(TNotice{TEvent::NextMove});
        return;
    case THostCode::GameOver:
        gameOver(step, m.payload);
        step.add(TNotice{TEvent::GameOver});
        return;
    case THostCode::Chat:
        // The host's line with our rejoin token is kept, not shown.
        if (const std::optional<std::uint64_t> token = rejoinTokenOf(m.payload)) {
            m_rejoinToken = token;
            return;
        }
        takeChatLine(step, fromWire(m.payload));
        return;
    case THostCode::NewLandscape:
        takeState(step, m.payload);
        withdrawAimingUnlessMayFire(step);
        return;
    }
}

void TPlayerSession::welcome(TStep& step, THostCode code, QByteArrayView payload)
{
    m_prefix = welcomePrefix(payload);
    m_slotRead = false;
    m_playerNo = welcomeSlot(payload);
    m_slotRead = true;
    withdrawAimingUnlessMayFire(step);
    // A host without a free slot registers nothing for us and could not read our id back:
    // anything we sent would only raise errors there.
    m_gameFull = m_playerNo == -1;
    if (m_gameFull) {
        step.add(TStatus{QString::fromUtf8(GameFullNotice)});
        step.add(TShowStart{false});
        showAiming(step, false);
        return;
    }
    const TPlayerCode answer = code == THostCode::Welcome ? TPlayerCode::NickName : TPlayerCode::NickNameRunning;
    // Coming back, the proof that the gun waiting under our name is ours goes first.
    if (m_rejoinToken)
        send(step, TPlayerCode::Chat, rejoinTokenLine(*m_rejoinToken));
    send(step, answer, toWire(m_nick));
    if (code != THostCode::WelcomeRunning)
        return;
    step.add(TStatus{QStringLiteral("Spiel läuft bereits. Warten Sie bis zum nächsten Spiel.")});
    step.add(TShowStart{false});
    showAiming(step, false);
}

void TPlayerSession::waitForPlayers(TStep& step, QByteArrayView payload)
{
    step.add(TShowStart{false});
    showAiming(step, false);
    step.add(TStatus{QStringLiteral("Warten auf Mitspieler...")});
    takeState(step, payload);
    m_inGame = false;
    stopAutoWaits();
}

void TPlayerSession::invitedToStart(TStep& step, QByteArrayView payload)
{
    step.add(TStatus{QStringLiteral("Bitte starten Sie das Spiel")});
    step.add(TShowStart{true});
    showAiming(step, false);
    takeState(step, payload);
    m_fireAt.reset();
    m_shotPending = false;
    m_inGame = false;
    if (!m_startSent)
        autoInvited(step);
}

// A state that the last shot leads to comes with its flight.
void TPlayerSession::takeState(TStep& step, QByteArrayView payload)
{
    const TSpiel before = m_spiel;
    m_spiel.StateFromString(std::string_view(payload.data(), static_cast<std::size_t>(payload.size())));
    changed(step, before, false);
}

void TPlayerSession::changed(TStep& step, const TSpiel& before, bool own) const
{
    TStateChanged change{before, m_spiel, std::nullopt};
    if (isReplayOf(change.before, m_spiel))
        change.flight = TFlight{m_spiel.LastShot, own, damageRose(change.before, m_spiel)};
    step.add(change);
}

void TPlayerSession::nextMove(TStep& step, QByteArrayView payload)
{
    m_startAt.reset();
    m_invited = false;
    m_startSent = false;
    step.add(TShowStart{false});
    takeState(step, payload);
    if (!mayFire()) {
        m_state = TPlayState::Waiting;
        step.add(TStatus{QStringLiteral("Mitspieler macht seinen Zug...")});
        showAiming(step, false);
        autoNextMove(step);
        return;
    }
    m_state = TPlayState::MayFire;
    step.add(TStatus{QStringLiteral("Machen Sie Ihren Zug...")});
    showAiming(step, true);
    turnGiven(step);
    autoNextMove(step);
}

void TPlayerSession::gameOver(TStep& step, QByteArrayView payload)
{
    m_state = TPlayState::Idle;
    takeState(step, payload);
    step.add(TShowStart{true});
    showAiming(step, false);
    step.add(TStatus{QStringLiteral("Spielende ist erreicht. Starten Sie ein neues Spiel.")});
    m_onTurn = false;
    stopCountdown(step);
    step.add(TPlaySound{TSound::GameOver});
    autoGameOver(step);
}

// Hiding the aiming controls ends the countdown: the own shot is on its way, or the turn has
// gone. Only an own shot taking turns leaves the turn as it was told.
void TPlayerSession::showAiming(TStep& step, bool visible)
{
    if (!visible) {
        m_onTurn = false;
        stopCountdown(step);
    }
    step.add(TShowAiming{visible});
}

void TPlayerSession::withdrawAimingUnlessMayFire(TStep& step)
{
    // Only a next move gives the turn; what else changes the slot or the state may take it
    // away, and then the aiming controls must not stay offered.
    if (m_state != TPlayState::MayFire || mayFire())
        return;
    m_state = TPlayState::Waiting;
    showAiming(step, false);
}

void TPlayerSession::takeChatLine(TStep& step, const QString& line)
{
    step.add(TChatLine{line});
    step.add(TPlaySound{TSound::Chat});
    // The host announces its clock right after the state that starts a game, so the first
    // player learns the limit when the turn is already on.
    const std::optional<std::int32_t> limit = announcedTurnTime(line);
    if (!limit)
        return;
    m_turnLimitS = *limit;
    if (m_state == TPlayState::MayFire && m_onTurn && m_secondsLeft == 0 && m_spiel.GameMode == TGameMode::TakeTurns)
        startCountdown(step, m_turnLimitS);
}

bool TPlayerSession::hasOwnSlot() const
{
    return isSlotNumber(m_playerNo);
}

std::int32_t TPlayerSession::ownSlot() const
{
    return m_slotRead && hasOwnSlot() ? m_playerNo : 0;
}

bool TPlayerSession::mayFire() const
{
    if (!hasOwnSlot())
        return false;
    const TPlayerSlot& own = m_spiel.Players[m_playerNo];
    return own.Damage < OutDamage && (m_spiel.Turn == 0 || m_spiel.Turn == m_playerNo);
}

// ---- the turn and its countdown

// The one rule of a new turn: the last next move let this player fire and the one before did
// not (or the own shot ended that turn, firing together). A running turn clock counts down.
void TPlayerSession::turnGiven(TStep& step)
{
    if (m_onTurn)
        return;
    m_onTurn = true;
    step.newTurn = true;
    step.add(TNewOwnTurn{});
    step.add(TPlaySound{TSound::OwnTurn});
    if (m_turnLimitS > 0 && m_spiel.GameMode == TGameMode::TakeTurns)
        startCountdown(step, m_turnLimitS);
}

void TPlayerSession::startCountdown(TStep& step, std::int32_t seconds)
{
    if (seconds <= 0)
        return;
    m_secondsLeft = seconds;
    m_nextSecondAt = step.now + CountdownStepMs;
    step.add(TCountdown{m_secondsLeft});
    if (m_secondsLeft <= TickingSeconds)
        step.add(TPlaySound{TSound::Tick});
}

void TPlayerSession::stopCountdown(TStep& step)
{
    if (m_secondsLeft == 0)
        return;
    m_secondsLeft = 0;
    step.add(TCountdown{0});
}

void TPlayerSession::countdownDue(TStep& step)
{
    // A wake-up that comes late counts every second that has passed, but shows one change.
    while (m_secondsLeft > 0 && step.now >= m_nextSecondAt) {
        --m_secondsLeft;
        m_nextSecondAt += CountdownStepMs;
        if (m_secondsLeft == 0) {
            step.add(TCountdown{0});
            return;
        }
        if (step.now < m_nextSecondAt) {
            step.add(TCountdown{m_secondsLeft});
            if (m_secondsLeft <= TickingSeconds)
                step.add(TPlaySound{TSound::Tick});
        }
    }
}

// ---- the player's actions

void TPlayerSession::send(TStep& step, TPlayerCode code, const QByteArray& payload)
{
    if (m_gameFull || m_hostLost || m_left)
        return;
    step.add(TSend{playerMessage(m_prefix, code, payload)});
}

TPlayerOutput TPlayerSession::start(TPlayerTime now)
{
    TStep step(now);
    startRequest(step);
    return finish(step);
}

void TPlayerSession::startRequest(TStep& step)
{
    // Before the welcome there is no slot to name, nor an id the host could match.
    if (m_prefix.isEmpty())
        return;
    send(step, TPlayerCode::Start, startPayload(m_playerNo));
}

TPlayerOutput TPlayerSession::fire(const QString& angleText, const QString& speedText, TPlayerTime now)
{
    TStep step(now);
    step.run([&] { fireShot(step, angleText, speedText); });
    return finish(step);
}

void TPlayerSession::fireShot(TStep& step, const QString& angleText, const QString& speedText)
{
    // Taking turns, the turn stays as the host told it until it tells another.
    const bool keepTurn = m_onTurn && m_spiel.GameMode == TGameMode::TakeTurns;
    showAiming(step, false);
    m_onTurn = keepTurn;
    m_state = TPlayState::Waiting;
    const QByteArray angle = toWire(angleText);
    const QByteArray speed = toWire(speedText);
    send(step, TPlayerCode::Shot, shotPayload(m_playerNo, angle, speed));
    const std::int32_t speedValue = StrToInt(speed);
    const std::int32_t angleValue = StrToInt(angle);
    if (!hasOwnSlot())
        return;
    const TSpiel before = m_spiel;
    m_spiel.Fire(MakeShot(m_playerNo, angleValue, speedValue, m_spiel.Wind));
    changed(step, before, true);
}

TPlayerOutput TPlayerSession::chat(const QString& text, TPlayerTime now)
{
    TStep step(now);
    send(step, TPlayerCode::Chat, chatPayload(toWire(m_nick), toWire(text)));
    return finish(step);
}

TPlayerOutput TPlayerSession::leave(TPlayerTime now)
{
    TStep step(now);
    stopAutoWaits();
    stopReconnect();
    stopCountdown(step);
    send(step, TPlayerCode::Leave, LeavePayload);
    m_left = true;
    return finish(step);
}

// ---- the connection

TPlayerOutput TPlayerSession::connectionLost(const QString& target, TPlayerTime now)
{
    TStep step(now);
    stopAutoWaits();
    if (m_left) {
        step.add(TNoReturn{});
        return finish(step);
    }
    lost(step);
    // A full host would only be full again.
    if (m_gameFull || m_plan.windowMs <= 0)
        step.add(TNoReturn{});
    else
        beginReconnect(step, target);
    return finish(step);
}

void TPlayerSession::lost(TStep& step)
{
    if (m_hostLost)
        return;
    m_hostLost = true;
    m_state = TPlayState::Idle;
    showAiming(step, false);
    step.add(TShowStart{false});
    // A full host closes the connection right after its welcome; why it did says more.
    if (!m_gameFull)
        step.add(TStatus{QString::fromUtf8(HostLostNotice)});
}

TPlayerOutput TPlayerSession::connectionOpened(TPlayerTime now)
{
    TStep step(now);
    if (m_left || !m_hostLost)
        return finish(step);
    stopReconnect();
    if (m_comingBack) {
        m_comingBack = false;
        step.add(TShowReconnect{false});
    }
    m_hostLost = false;
    m_gameFull = false;
    m_framer = THostMessageFramer();
    m_prefix.clear();
    m_state = TPlayState::Idle;
    return finish(step);
}

TPlayerOutput TPlayerSession::connectFailed(const QString& target, TConnectFailure failure, TPlayerTime now,
                                            const QString& reason)
{
    TStep step(now);
    if (m_left)
        return finish(step);
    if (m_comingBack) {
        attemptFailed(step, failure == TConnectFailure::Refused);
    } else {
        m_hostLost = true;
        m_state = TPlayState::Idle;
        showAiming(step, false);
        step.add(TShowStart{false});
        step.add(TStatus{connectFailedNotice(target, failure, reason)});
    }
    return finish(step);
}

TPlayerOutput TPlayerSession::reconnectNow(const QString& target, TPlayerTime now)
{
    TStep step(now);
    if (m_left || !m_hostLost)
        return finish(step);
    m_target = target;
    m_reconnecting = true;
    m_windowStart = now;
    attempt(step);
    return finish(step);
}

// The first attempt after one interval, the last one before the window from now is over.
void TPlayerSession::beginReconnect(TStep& step, const QString& target)
{
    m_target = target;
    m_comingBack = true;
    m_reconnecting = true;
    m_attempts = 0;
    m_windowStart = step.now;
    m_nextAttemptAt = step.now + m_plan.intervalMs;
    step.add(TShowReconnect{true});
}

void TPlayerSession::attempt(TStep& step)
{
    ++m_attempts;
    m_nextAttemptAt = step.now + m_plan.intervalMs;
    step.add(TConnect{});
    step.add(TStatus{QString::fromUtf8(ReconnectingNotice).arg(m_target)});
}

// An attempt that has not connected within its interval is given up for the next one.
void TPlayerSession::attemptDue(TStep& step)
{
    if (!m_reconnecting || step.now < m_nextAttemptAt)
        return;
    if (step.now - m_windowStart >= m_plan.windowMs) {
        giveUp(step);
        return;
    }
    attempt(step);
}

void TPlayerSession::attemptFailed(TStep& step, bool refused)
{
    if (!m_reconnecting)
        return;
    if (refused && m_plan.giveUpWhenRefused) {
        giveUp(step);
        return;
    }
    // The last attempt of the window tells no next one.
    if (m_nextAttemptAt - m_windowStart >= m_plan.windowMs) {
        giveUp(step);
        return;
    }
    step.add(TStatus{retryText(m_nextAttemptAt - step.now)});
}

void TPlayerSession::giveUp(TStep& step)
{
    stopReconnect();
    step.add(TStatus{QString::fromUtf8(GaveUpNotice)});
    step.add(TNoReturn{});
}

void TPlayerSession::stopReconnect()
{
    m_reconnecting = false;
}

// ---- time

TPlayerOutput TPlayerSession::timePassed(TPlayerTime now)
{
    TStep step(now);
    countdownDue(step);
    attemptDue(step);
    if (m_fireAt && now >= *m_fireAt) {
        m_fireAt.reset();
        step.run([&] { autoFire(step); });
    }
    if (m_startAt && now >= *m_startAt) {
        m_startAt.reset();
        autoStart(step);
    }
    return finish(step);
}

// Every call's output names the next wake-up, also where it changed nothing: an owner sets its
// timer from each.
TPlayerOutput TPlayerSession::finish(TStep& step) const
{
    step.output.wakeUp = wakeUp();
    return std::move(step.output);
}

std::optional<TPlayerTime> TPlayerSession::wakeUp() const
{
    std::optional<TPlayerTime> next;
    const auto earliest = [&next](TPlayerTime at) { next = next ? std::min(*next, at) : at; };
    if (m_secondsLeft > 0)
        earliest(m_nextSecondAt);
    if (m_reconnecting)
        earliest(m_nextAttemptAt);
    if (m_fireAt)
        earliest(*m_fireAt);
    if (m_startAt)
        earliest(*m_startAt);
    return next;
}

// ---- playing by itself

void TPlayerSession::autoWelcomed(TStep& step, bool gameRunning)
{
    if (!m_auto)
        return;
    step.add(TLogLine{QStringLiteral("welcome %1: slot %2").arg(QString::fromLatin1(m_prefix)).arg(m_playerNo)});
    if (!gameRunning)
        return;
    stopAutoWaits();
    // A game that runs without us: its end is no game played. A host that gives the own gun
    // back follows with a welcome of its own and the state.
    m_inGame = false;
}

void TPlayerSession::autoNextMove(TStep& step)
{
    const std::int32_t slot = ownSlot();
    if (slot != 0 && isInPlay(m_spiel.Players[slot]))
        m_inGame = true;
    // The own shot is back once a state shows it as the last one; a state without any last
    // shot is a game (re)started, which no earlier shot belongs to.
    const std::int32_t last = m_spiel.LastShot.Player;
    if (last == slot || last == 0)
        m_shotPending = false;
    planFire(step);
}

void TPlayerSession::autoGameOver(TStep& step)
{
    m_fireAt.reset();
    m_shotPending = false;
    // Firing together, a shot that was on its way when the game ended is still fired and
    // brings another game over: that one ends no game, and the next game's start that the
    // first one planned stands.
    if (!m_auto || !m_inGame)
        return;
    stopAutoWaits();
    m_inGame = false;
    ++m_gamesPlayed;
    if (m_auto->games > 0 && m_gamesPlayed >= m_auto->games) {
        autoLeave(step);
        return;
    }
    // Nobody invites to the next game: a player of this one starts it. One that joined while
    // it ran leaves that to those who played.
    autoInvited(step);
}

// An invitation to start, or a game over with start: one start after the delay.
void TPlayerSession::autoInvited(TStep& step)
{
    const std::int32_t slot = ownSlot();
    if (!m_auto || !m_auto->start || slot == 0)
        return;
    m_invited = true;
    m_startAt = step.now + std::max<std::int64_t>(0, std::int64_t{m_auto->delayMs} + StartStaggerMs * (slot - 1));
}

// A pending shot keeps its time: with the moves of other players coming in, putting it off
// at each of them would keep a computer player from firing at all. Taking turns, a turn given
// anew allows a shot again, even when the last one never came back (the host passed the turn
// on before it arrived); the same turn told twice does not.
void TPlayerSession::planFire(TStep& step)
{
    if (!m_auto)
        return;
    if (step.newTurn && m_spiel.GameMode == TGameMode::TakeTurns)
        m_shotPending = false;
    if (ownSlot() == 0 || !mayFire() || m_shotPending || m_fireAt)
        return;
    m_fireWaitMs = std::max<std::int64_t>(0, m_auto->delayMs);
    m_fireWaitMs = std::max(m_fireWaitMs, m_aim->reactionMs(m_spiel.GameMode));
    m_fireAt = step.now + m_fireWaitMs;
}

void TPlayerSession::autoFire(TStep& step)
{
    const std::int32_t slot = ownSlot();
    if (slot == 0 || m_state != TPlayState::MayFire || !mayFire() || m_shotPending)
        return;
    const TShot shot = m_aim->aim(m_spiel, slot);
    step.add(TLogLine{QStringLiteral("shot: slot %1, angle %2, speed %3").arg(shot.Player).arg(shot.Angle).arg(shot.Speed)});
    m_shotPending = true;
    fireShot(step, QString::number(shot.Angle), QString::number(shot.Speed));
}

void TPlayerSession::autoStart(TStep& step)
{
    const std::int32_t slot = ownSlot();
    if (!m_invited || m_startSent || slot == 0)
        return;
    m_invited = false;
    m_startSent = true;
    step.add(TLogLine{QStringLiteral("start: slot %1").arg(slot)});
    startRequest(step);
}

// The farewell, then the connection closes; its end ends the computer player as a host that
// closed would.
void TPlayerSession::autoLeave(TStep& step)
{
    step.add(TLogLine{QStringLiteral("leave after %1 games").arg(m_gamesPlayed)});
    stopAutoWaits();
    stopReconnect();
    send(step, TPlayerCode::Leave, LeavePayload);
    m_left = true;
    step.add(TClose{});
}

void TPlayerSession::stopAutoWaits()
{
    m_fireAt.reset();
    m_startAt.reset();
    m_invited = false;
    m_startSent = false;
    m_shotPending = false;
}

// ---- drawing

void TPlayerSession::draw() const
{
    if (m_spiel.PaintBox == nullptr)
        return;
    m_spiel.Draw(m_playerNo);
}

void TPlayerSession::drawPreview(const QString& angleText, const QString& speedText) const
{
    draw();
    const std::int32_t speed = StrToInt(toWire(speedText));
    const std::int32_t angle = StrToInt(toWire(angleText));
    if (!hasOwnSlot())
        return;
    const TShot shot = MakeShot(m_playerNo, angle, speed, m_spiel.Wind);
    if (m_showFullPath == 1) {
        m_spiel.DrawFlightPath(shot);
        return;
    }
    m_spiel.DrawAimHint(shot);
}

QString connectFailedNotice(const QString& target, TConnectFailure failure, const QString& reason)
{
    if (reason.isEmpty())
        return connectFailedNotice(target, failure);
    return QStringLiteral("Keine Verbindung zu %1: %2.").arg(target, reason);
}

QString connectFailedNotice(const QString& target, TConnectFailure failure)
{
    const auto why = [failure] {
        switch (failure) {
        case TConnectFailure::NoAddress:
            return QStringLiteral("keine Adresse angegeben");
        case TConnectFailure::BadAddress:
            return QStringLiteral("Adresse nicht lesbar");
        case TConnectFailure::NameNotFound:
            return QStringLiteral("Name nicht gefunden");
        case TConnectFailure::Refused:
            return QStringLiteral("abgelehnt");
        case TConnectFailure::NoRoute:
            return QStringLiteral("nicht erreichbar");
        case TConnectFailure::NoAnswer:
            return QStringLiteral("keine Antwort");
        case TConnectFailure::Other:
            return QStringLiteral("Fehler");
        }
        return QStringLiteral("Fehler");
    }();
    if (failure == TConnectFailure::NoAddress)
        return QStringLiteral("Keine Verbindung: %1.").arg(why);
    return QStringLiteral("Keine Verbindung zu %1: %2.").arg(target, why);
}

} // namespace krachberg
