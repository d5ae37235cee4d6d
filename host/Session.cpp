#include "host/Session.h"

#include "host/Announcements.h"
#include "host/Bounds.h"
#include "protocol/Convert.h"
#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"
#include "protocol/PlayerFraming.h"
#include "protocol/Rejoin.h"
#include "protocol/RejoinToken.h"
#include "protocol/Wire.h"

#include <QRandomGenerator>

#include <algorithm>
#include <exception>
#include <utility>

namespace krachberg {

namespace {

QString restText(const TImpact& impact)
{
    const QString rest = QStringLiteral("came to rest at %1,%2 after %3 steps")
                             .arg(impact.X, 0, 'f', 2)
                             .arg(impact.Y, 0, 'f', 2)
                             .arg(impact.Steps);
    if (impact.Column < 0)
        return rest + QStringLiteral(" beside the field");
    return rest + QStringLiteral(", crater at column %1").arg(impact.Column);
}

// The earliest of the deadlines that is due by now, with its id: the welcomes not answered
// and the grace periods alike.
template <typename Deadlines, typename DeadlineOf>
std::optional<std::pair<std::int32_t, TSessionTime>> earliestDue(const Deadlines& deadlines, TSessionTime now,
                                                                DeadlineOf deadlineOf)
{
    std::optional<std::pair<std::int32_t, TSessionTime>> due;
    TSessionTime earliest = now;
    for (const auto& [id, entry] : deadlines) {
        const TSessionTime deadline = deadlineOf(entry);
        if (deadline <= earliest) {
            earliest = deadline;
            due = std::pair{id, deadline};
        }
    }
    return due;
}

// A deadline goes before another that is none or not earlier.
bool goesFirst(TSessionTime deadline, std::optional<TSessionTime> other)
{
    return !other || deadline <= *other;
}

} // namespace

TSession::TSession(TRandom random, TTokenSource tokens) : m_random(random), m_tokens(std::move(tokens)) {}

std::uint64_t TSession::systemToken()
{
    return QRandomGenerator::system()->generate64();
}

template <typename Handling>
void TSession::handle(Handling&& handling)
{
    try {
        handling();
    } catch (const std::exception& e) {
        m_out.errors.append(QString::fromUtf8(e.what()));
    }
}

void TSession::begin(TSessionTime now)
{
    m_now = now;
    m_out = TSessionOutput();
}

TSessionOutput TSession::finish()
{
    m_out.nextWakeMs = nextWake();
    return std::exchange(m_out, TSessionOutput());
}

std::optional<TSessionTime> TSession::nextWake() const
{
    std::optional<TSessionTime> wake = m_turnClock.nextDue();
    for (const auto& [id, unanswered] : m_unanswered)
        if (!wake || unanswered.deadline < *wake)
            wake = unanswered.deadline;
    for (const auto& [id, deadline] : m_absent)
        if (!wake || deadline < *wake)
            wake = deadline;
    if (const std::optional<TSessionTime> idle = nextIdleHolderDeadline(); idle && (!wake || *idle < *wake))
        wake = idle;
    return wake;
}

TSessionOutput TSession::setTurnTime(std::int32_t seconds, TSessionTime now)
{
    begin(now);
    m_turnClock.setLimit(seconds);
    if (!m_turnClock.isOn())
        m_turnClock.stop();
    return finish();
}

TSessionOutput TSession::setRejoinTime(std::int32_t seconds, TSessionTime now)
{
    begin(now);
    m_rejoinTimeS = std::clamp(seconds, 0, MaxRejoinTimeS);
    return finish();
}

void TSession::startHosting(TGameMode gameMode)
{
    m_spiel.NewLandscape(m_random);
    m_spiel.GameMode = gameMode;
}

TSessionOutput TSession::hostingStarted(quint16 port, TSessionTime now)
{
    begin(now);
    m_listening = true;
    log(QStringLiteral("listening on port %1").arg(port));
    showClients();
    return finish();
}

TSessionOutput TSession::newLandscape(TSessionTime now)
{
    begin(now);
    m_spiel.NewLandscape(m_random);
    sendMove(THostCode::NewLandscape);
    return finish();
}

bool TSession::slotFree() const
{
    return m_listening && mayOpenPlayerWindow();
}

bool TSession::mayOpenPlayerWindow() const
{
    return m_clients.Count < ClientCapacity;
}

void TSession::send(TConnectionId connection, const QByteArray& message)
{
    if (connection == 0)
        return;
    m_out.sends.push_back(TSend{connection, message});
    if (const std::optional<THostCode> code = hostHeaderAt(message);
        message.size() != StateMessageLength || !code || !isStateCode(*code))
        return;
    if (const auto guard = m_guards.find(m_clients.idOf(connection)); guard != m_guards.end())
        guard->second.stateSent();
}

void TSession::awaitAnswer(std::int32_t id, TConnectionId connection)
{
    m_unanswered[id] = TUnanswered{connection, m_now + UnacknowledgedWelcomeMs, false};
    m_out.watchAcknowledged.push_back(connection);
}

void TSession::sendToAll(const QByteArray& message)
{
    m_out.toAll.push_back(message);
    const std::int32_t count = m_clients.Count;
    // One let in only to come back hears nothing of the game until it has its gun.
    for (std::int32_t k = 1; k <= count; ++k)
        if (isSlotNumber(m_clients.Items[k].PlayerNo))
            send(m_clients.Items[k].Socket, message);
}

void TSession::sendStateToAll(THostCode code)
{
    sendToAll(stateMessage(code, m_spiel));
}

TSessionOutput TSession::connectionOpened(TConnectionId connection, const QString& localAddress, TSessionTime now)
{
    return connectionOpened(connection, localAddress, QString(), now);
}

TSessionOutput TSession::connectionOpened(TConnectionId connection, const QString& localAddress,
                                          const QString& peerAddress, TSessionTime now)
{
    begin(now);
    if (!admitted(connection, localAddress, peerAddress))
        return finish();
    const std::int32_t slot = m_spiel.AddPlayer();
    if (m_gameRunning && slot != -1)
        m_spiel.Players[slot].Damage = OutDamage;
    // With every slot taken, a waiting player's place still lets her come back. A free slot
    // has its entry whoever else waits beyond the ten to come back.
    const bool toReturn = slot == -1 && roomToReturn();
    const std::int32_t room = slot != -1 ? ClientCapacity + ReturnCapacity : toReturn ? m_clients.Count + 1 : 0;
    const std::int32_t id = m_clients.Add(localAddress, QString(), connection, slot, room);
    const THostCode welcome = !m_gameRunning ? THostCode::Welcome : THostCode::WelcomeRunning;
    const QString from = peerAddress.isEmpty() ? localAddress : peerAddress;
    send(connection, hostMessage(welcome, welcomePayload(id, id != -1 && toReturn ? returnWelcomeSlot(from) : slot)));
    showClients();
    if (id == -1) {
        // The player side cannot take part with this welcome, and an open connection that
        // is not registered would only be noise.
        log(QStringLiteral("connection %1: slot %2, address %3, host full, closed")
                .arg(id)
                .arg(slot)
                .arg(localAddress));
        m_out.closes.push_back(connection);
        return finish();
    }
    if (toReturn)
        log(QStringLiteral("connection %1: no slot, address %2, only to take a waiting gun back").arg(id).arg(localAddress));
    else
        log(QStringLiteral("connection %1: slot %2, address %3").arg(id).arg(slot).arg(localAddress));
    awaitAnswer(id, connection);
    m_guards[id] = TConnectionGuard(now);
    TPeer& peer = m_peers[id];
    peer.address = peerAddress.isEmpty() ? localAddress : peerAddress;
    peer.ownMachine = isOwnMachine(localAddress, peerAddress);
    // Unguessable, whatever seed the game's own chance has.
    peer.token = m_tokens();
    peer.framer = TPlayerFramer(id, MaxHeldMessageBytes);
    return finish();
}

TSessionOutput TSession::bytesRead(TConnectionId connection, QByteArrayView bytes, TSessionTime now, bool moreWaiting)
{
    begin(now);
    const std::int32_t id = m_clients.idOf(connection);
    const auto guard = m_guards.find(id);
    const auto peer = m_peers.find(id);
    // A connection that is not registered is closed already.
    if (guard == m_guards.end() || peer == m_peers.end())
        return finish();
    guard->second.readBegins();
    // Each message is a handling of its own: one that fails leaves the next one be. A
    // message that ends the client's registration (a leave, a limit) ends the read.
    const QList<QByteArray> messages = peer->second.framer.take(bytes, moreWaiting);
    for (const QByteArray& m : messages) {
        if (m_clients.SocketOf(id) != connection)
            break;
        if (!isMessageOf(m, id)) {
            notAMessage(id, m.size());
            continue;
        }
        const qsizetype errors = m_out.errors.size();
        handle([&] { handleMessage(connection, m); });
        // A typing slip is reported; a stream of numbers that are none is not, each time.
        if (m_out.errors.size() == errors || !m_guards.contains(id) || m_guards.at(id).errorReport(m_now))
            continue;
        m_out.errors.resize(errors);
        refuse(id, TRefusal::ErrorsOverRate);
    }
    return finish();
}

TSessionOutput TSession::connectionClosed(TConnectionId connection, TSessionTime now)
{
    begin(now);
    const std::int32_t id = m_clients.idOf(connection);
    log(QStringLiteral("disconnect %1").arg(id));
    if (id < 0) {
        showClients();
        return finish();
    }
    if (keepsGun(id)) {
        goneForNow(id);
        return finish();
    }
    // A player whose connection ended without a leave message is gone all the same; keeping
    // it would hold its slot for good and stall a take-turns game at its turn.
    leave(id, true);
    return finish();
}

TSessionOutput TSession::welcomeAcknowledged(TConnectionId connection, TSessionTime now)
{
    begin(now);
    const auto unanswered = m_unanswered.find(m_clients.idOf(connection));
    if (unanswered != m_unanswered.end() && unanswered->second.connection == connection &&
        !unanswered->second.acknowledged) {
        unanswered->second.acknowledged = true;
        unanswered->second.deadline = now + WelcomeAnswerMs;
    }
    return finish();
}

TSessionOutput TSession::timePassed(TSessionTime now)
{
    begin(now);
    // Each deadline handled makes room: a welcome's goes, and a turn clock that starts anew
    // starts at now, so its deadlines lie ahead. Earlier deadlines go first.
    for (;;) {
        const auto absent = earliestDue(m_absent, now, [](TSessionTime deadline) { return deadline; });
        const auto welcome = earliestDue(m_unanswered, now, [](const TUnanswered& u) { return u.deadline; });
        std::optional<TSessionTime> turnDue = m_turnClock.nextDue();
        if (turnDue && *turnDue > now)
            turnDue.reset();
        const std::optional<TSessionTime> welcomeDue = welcome ? std::optional(welcome->second) : std::nullopt;
        // On a tie a grace period goes first, then a welcome, then the turn clock.
        if (absent && goesFirst(absent->second, welcomeDue) && goesFirst(absent->second, turnDue)) {
            handle([&] { absentTimeUp(absent->first); });
            continue;
        }
        if (welcome && goesFirst(welcome->second, turnDue)) {
            handle([&] { silentConnection(welcome->first); });
            continue;
        }
        if (!turnDue) {
            handle([&] { closeIdleHolders(); });
            break;
        }
        const std::int32_t slot = m_turnClock.slot();
        switch (m_turnClock.takeDue(now)) {
        case TTurnClock::TEvent::None:
            break;
        case TTurnClock::TEvent::Warning:
            handle([&] { turnWarning(slot); });
            break;
        case TTurnClock::TEvent::TimeOut:
            handle([&] { turnTimeOut(slot); });
            break;
        }
    }
    return finish();
}

void TSession::handleMessage(TConnectionId connection, const QByteArray& message)
{
    // The header's numbers were read as a message of this client (isMessageOf).
    const std::optional<TPlayerHeader> header = readPlayerHeader(message);
    if (!header || m_clients.SocketOf(header->id) != connection)
        return;
    struct {
        std::int32_t id;
        TPlayerCode code;
        QByteArray payload;
    } const m{header->id, header->code,
              message.size() > PlayerHeaderLength ? message.sliced(PlayerHeaderLength) : QByteArray()};
    TConnectionGuard& guard = m_guards.at(m.id);
    switch (m.code) {
    case TPlayerCode::NickName:
    case TPlayerCode::NickNameRunning:
        if (withinRate(m.id, guard.nick(m_now), TRefusal::NickOverRate, QStringLiteral("nick names")))
            nickName(m.id, m.payload, m.code == TPlayerCode::NickNameRunning);
        return;
    case TPlayerCode::Start:
        start(m.id, m.payload);
        return;
    case TPlayerCode::Shot:
        shot(m.id, m.payload);
        return;
    case TPlayerCode::Chat:
        if (withinRate(m.id, guard.chat(m_now), TRefusal::ChatOverRate, QStringLiteral("chat")))
            chat(m.id, m.payload);
        return;
    case TPlayerCode::Leave:
        leave(m.id);
        return;
    }
}

void TSession::refuse(std::int32_t id, TRefusal refusal)
{
    const auto guard = m_guards.find(id);
    if (guard == m_guards.end() || !guard->second.firstOf(refusal))
        return;
    log(QStringLiteral("refused %1: %2; further ones not logged").arg(id).arg(refusalText(refusal)));
}

bool TSession::withinRate(std::int32_t id, TRateVerdict verdict, TRefusal refusal, const QString& what)
{
    switch (verdict) {
    case TRateVerdict::Pass:
        return true;
    case TRateVerdict::Drop:
        refuse(id, refusal);
        return false;
    case TRateVerdict::Close:
        log(QStringLiteral("connection %1: far over the rate of %2, closed").arg(id).arg(what));
        limitClose(id);
        leave(id);
        return false;
    }
    return false;
}

void TSession::notAMessage(std::int32_t id, qsizetype bytes)
{
    if (!m_guards.at(id).notAMessage(bytes)) {
        refuse(id, TRefusal::NotAMessage);
        return;
    }
    log(QStringLiteral("connection %1: more than %2 bytes that are no messages, closed").arg(id).arg(MaxNonMessageBytes));
    limitClose(id);
    leave(id);
}

void TSession::chat(std::int32_t id, const QByteArray& payload)
{
    // A returning player's proof: kept for its nick name, told to nobody.
    if (const std::optional<std::uint64_t> token = rejoinTokenOf(payload)) {
        m_peers.at(id).presented = token;
        log(QStringLiteral("rejoin token %1: presented").arg(id));
        return;
    }
    // One let in only to come back says nothing before it has its gun.
    if (!isSlotNumber(m_clients.PlayerOf(id)))
        return;
    // The host puts the sender's name in front, whatever it wrote there itself: nobody
    // writes as somebody else, nor as the host.
    const QByteArray line = cutChatLine(toWire(nickOfClient(id)) + ": " + chatText(id, payload));
    if (line.size() < payload.size())
        refuse(id, TRefusal::ChatCut);
    log(QStringLiteral("chat %1: %2").arg(id).arg(fromWire(line)));
    sendToAll(hostMessage(THostCode::Chat, neutralChatLine(line)));
}

void TSession::nickName(std::int32_t id, const QByteArray& payload, bool running)
{
    const bool answersWelcome = m_unanswered.erase(id) > 0;
    const bool takingBack = m_rejoining.erase(id) > 0;
    const QByteArray cut = cutNickName(payload);
    if (cut.size() < payload.size())
        refuse(id, TRefusal::NickCut);
    QString nick = fromWire(cut);
    // The answer to the welcome that gave a gun back; once the game has ended meanwhile, it
    // is the answer of a player waiting for the next game. Either way the player is no
    // newcomer: "back" is told, not a join.
    if (takingBack) {
        m_clients.SetNickName(id, nick);
        log(QStringLiteral("nick name %1: %2").arg(id).arg(nick));
        showClients();
        if (m_gameRunning) {
            cameBack(id);
            return;
        }
    } else if (takeGunBack(id, nick)) {
        return;
    } else if (!isSlotNumber(m_clients.PlayerOf(id))) {
        turnAwayReturner(id);
        return;
    }
    // A name that another player holds, or the host's, stays the other's: the client keeps
    // the one it had.
    if (!takingBack && nickTaken(id, nick)) {
        refuse(id, TRefusal::NickTaken);
        nick = m_clients.nickNameOf(id);
    }
    // A player joins with its first name; a new name later is no new player.
    const bool joins = !takingBack && m_clients.nickNameOf(id).isEmpty() && !nick.isEmpty();
    if (!takingBack) {
        m_clients.SetNickName(id, nick);
        log(QStringLiteral("nick name %1: %2").arg(id).arg(nick));
        showClients();
    }
    // A newcomer to a running game sees it at once rather than flat bands until the next
    // move: one next move to it alone, which a player side takes at any time.
    if (answersWelcome && m_gameRunning)
        send(m_clients.SocketOf(id), stateMessage(THostCode::NextMove, m_spiel));
    // During a game a nick name only renames: an invitation would stop the game for all.
    if (!running && !m_gameRunning) {
        if (m_clients.Count >= 2)
            sendStateToAll(THostCode::InviteToStart);
        else
            send(m_clients.SocketOf(id), stateMessage(THostCode::WaitForPlayers, m_spiel));
    }
    // After the state: a player side that takes one read as one message still sees it.
    sendRejoinToken(id);
    if (joins)
        sendHostChat(joinNotice(nick));
}

void TSession::start(std::int32_t id, const QByteArray& payload)
{
    // A start resets the round: during a game it would take the game from everybody. The
    // refused ones are held to a rate; one that is taken is paced by the games.
    const std::int32_t own = m_clients.PlayerOf(id);
    const bool hasGun = isSlotNumber(own) && m_spiel.Players[own].Active;
    const auto refused = [&](TRefusal refusal) {
        if (withinRate(id, m_guards.at(id).start(m_now), TRefusal::StartOverRate, QStringLiteral("starts")))
            refuse(id, refusal);
    };
    if (m_gameRunning || !hasGun) {
        refused(m_gameRunning ? TRefusal::StartDuringGame : TRefusal::StartWithoutGun);
        return;
    }
    std::int32_t slot = 0;
    if (m_spiel.GameMode == TGameMode::TakeTurns) {
        const std::optional<std::int32_t> named = tryStrToInt(payload);
        if (!named)
            m_out.errors.append(notAnIntegerText(payload));
        if (!named || *named != own) {
            refused(named ? TRefusal::StartForAnotherSlot : TRefusal::BadNumber);
            return;
        }
        slot = *named;
    }
    m_gameRunning = true;
    setNeueLandschaftEnabled(false);
    m_spiel.Turn = slot;
    m_spiel.ResetRound();
    // A start is a game action of its own: whoever starts is at the screen.
    m_guards.at(id).startTaken();
    const QStringList sittingOut = sitOutIdlers();
    m_heldGun.clear();
    for (std::int32_t k = 1; k <= m_clients.Count; ++k) {
        const std::int32_t held = m_clients.Items[k].PlayerNo;
        if (m_spiel.HasGunInPlay(held))
            m_heldGun.insert(m_clients.Items[k].Id);
    }
    gunsActNow();
    log(QStringLiteral("start %1: turn %2").arg(id).arg(m_spiel.Turn));
    m_out.gameMarks.push_back({m_out.toAll.size(), true});
    sendStateToAll(THostCode::NextMove);
    // After the state: a player side that takes one read as one message and gets both in one
    // read still sees the start.
    if (turnClockRules())
        sendHostChat(turnTimeAnnouncement(m_turnClock.limit()));
    for (const QString& nick : sittingOut)
        sendHostChat(sitOutNotice(nick));
    if (m_spectatorCount > 0)
        sendHostChat(spectatorCountNotice(m_spectatorCount));
    planTurnClock(true);
}

QStringList TSession::sitOutIdlers()
{
    QStringList nicks;
    if (!turnClockRules())
        return nicks;
    std::vector<std::int32_t> idle;
    std::int32_t inPlay = 0;
    for (std::int32_t k = 1; k <= m_clients.Count; ++k) {
        const TClient& client = m_clients.Items[k];
        if (!m_spiel.HasGunInPlay(client.PlayerNo))
            continue;
        ++inPlay;
        if (const auto guard = m_guards.find(client.Id);
            guard != m_guards.end() && guard->second.skipsInARow() >= IdleSkipsInARow)
            idle.push_back(client.PlayerNo);
    }
    // With fewer than two others the idle one plays, and its first skip takes it out again.
    if (idle.empty() || inPlay - std::ssize(idle) < 2)
        return nicks;
    for (const std::int32_t slot : idle) {
        m_spiel.Players[slot].Damage = OutDamage;
        log(QStringLiteral("idle: slot %1 (%2) sits out until it starts a game").arg(slot).arg(nickOfSlot(slot)));
        nicks.append(nickOfSlot(slot));
    }
    return nicks;
}

void TSession::shot(std::int32_t id, const QByteArray& payload)
{
    TConnectionGuard& guard = m_guards.at(id);
    // What is refused counts against the rate of refusals; a shot that is taken is paced by
    // the states alone and never held back.
    const auto refused = [&](TRefusal refusal) {
        if (withinRate(id, guard.refused(m_now), TRefusal::RefusedOverRate, QStringLiteral("refused messages")))
            refuse(id, refusal);
    };
    // Firing together or while no game runs, nothing but the states paces the shots; a window
    // fires once a state.
    if (!guard.mayFire()) {
        refused(TRefusal::ShotBeforeState);
        return;
    }
    const TShotReading reading = readShotPayload(payload);
    if (!reading.shot) {
        m_out.errors.append(notAnIntegerText(reading.badField));
        refused(TRefusal::BadNumber);
        return;
    }
    const TShotRequest request = *reading.shot;
    if (!isSlotNumber(request.slot) || request.slot != m_clients.PlayerOf(id)) {
        refused(TRefusal::ShotForAnotherSlot);
        return;
    }
    // A shot that comes after its player was skipped would take the next player's turn.
    if (turnClockRules() && request.slot != m_spiel.Turn) {
        if (guard.firstOf(TRefusal::ShotOutOfTurn))
            log(QStringLiteral("shot %1: slot %2 out of turn, not fired").arg(id).arg(request.slot));
        static_cast<void>(withinRate(id, guard.refused(m_now), TRefusal::RefusedOverRate,
                                     QStringLiteral("refused messages")));
        return;
    }
    guard.fired();
    guard.acted(m_now);
    if (m_turnClock.slot() == request.slot)
        m_turnClock.stop();
    const TShot shot = MakeShot(request.slot, request.angle, request.speed, m_spiel.Wind);
    const std::array<TPlayerSlot, SlotCount + 1> before = m_spiel.Players;
    const TImpact impact = m_spiel.Fire(shot);
    log(QStringLiteral("shot %1: slot %2, angle %3, speed %4, wind %5: %6")
            .arg(id)
            .arg(shot.Player)
            .arg(shot.Angle)
            .arg(shot.Speed)
            .arg(shot.Wind)
            .arg(restText(impact)));
    afterMove(TGameEnd::Shot, knockOuts(before));
}

QStringList TSession::knockOuts(const std::array<TPlayerSlot, SlotCount + 1>& before)
{
    // Outside a game a gun that goes down is no news: the next start mends it.
    QStringList lines;
    if (!m_gameRunning)
        return lines;
    for (std::int32_t slot = 1; slot <= SlotCount; ++slot) {
        if (!isInPlay(before[slot]) || m_spiel.HasGunInPlay(slot))
            continue;
        // Its place is held without a gun from now on.
        if (TConnectionGuard* guard = guardOfSlot(slot))
            guard->acted(m_now);
        lines.append(knockOutNotice(nickOfSlot(slot)));
    }
    return lines;
}

void TSession::afterMove(TGameEnd end, const QStringList& lines)
{
    if (m_spiel.IsGameOver()) {
        log(QStringLiteral("game over"));
        sendMove(THostCode::GameOver);
        for (const QString& line : lines)
            sendHostChat(line);
        endGame(end);
        return;
    }
    passTurn();
    const QStringList skipped = passAbsentTurns();
    sendMove(THostCode::NextMove);
    for (const QString& line : lines + skipped)
        sendHostChat(line);
    planTurnClock(true);
}

void TSession::passTurn()
{
    m_spiel.NextTurn(m_random);
    log(QStringLiteral("next turn: slot %1, wind %2").arg(m_spiel.Turn).arg(m_spiel.Wind));
}

void TSession::sendMove(THostCode code)
{
    m_out.battlefield = m_spiel;
    sendStateToAll(code);
}

void TSession::leave(std::int32_t id, bool connectionEnded)
{
    const std::int32_t slot = m_clients.PlayerOf(id);
    // Only a player who joined under a name is told to have left.
    const QString nick = m_clients.nickNameOf(id);
    // During a game a leaver without a gun changes nothing that anybody plays with.
    const bool hadGun = m_spiel.HasGunInPlay(slot);
    log(QStringLiteral("leave %1: slot %2").arg(id).arg(slot));
    m_peers.erase(id);
    m_unanswered.erase(id);
    m_absent.erase(id);
    m_rejoining.erase(id);
    if (m_turnClock.slot() == slot)
        m_turnClock.stop();
    if (slot == m_spiel.Turn)
        passTurn();
    if (isSlotNumber(slot))
        m_spiel.Players[slot].Active = false;
    if (const TConnectionId connection = m_clients.SocketOf(id); connection != 0 && !connectionEnded)
        m_out.closes.push_back(connection);
    m_clients.Remove(id);
    m_guards.erase(id);
    showClients();
    // One let in only to come back was never in the game: its going changes nothing.
    if (!isSlotNumber(slot))
        return;

    if (m_clients.Count == 0) {
        endGame(TGameEnd::TooFewPlayers);
        return;
    }
    if (m_clients.Count == 1) {
        // The state still carries the last shot; it is cleared right after.
        send(m_clients.Items[1].Socket, stateMessage(THostCode::WaitForPlayers, m_spiel));
        announceLeave(nick);
        endGame(TGameEnd::TooFewPlayers);
        return;
    }
    // The two or more left are invited to a new game rather than told of the end.
    if (m_spiel.IsGameOver()) {
        sendStateToAll(THostCode::InviteToStart);
        announceLeave(nick);
        endGame(TGameEnd::TooFewGuns);
        return;
    }
    const QStringList skipped = passAbsentTurns();
    if (!m_gameRunning || hadGun || !skipped.isEmpty())
        sendStateToAll(m_gameRunning ? THostCode::NextMove : THostCode::InviteToStart);
    announceLeave(nick);
    for (const QString& line : skipped)
        sendHostChat(line);
    planTurnClock(false);
}

void TSession::announceLeave(const QString& nick)
{
    if (!nick.isEmpty())
        sendHostChat(leaveNotice(nick));
}

void TSession::endGame(TGameEnd end)
{
    // Late shots of a fire-together game end it again, and a game may end while none runs
    // (a leave before any start): each game counts once.
    if (m_gameRunning && end != TGameEnd::TooFewPlayers)
        sendHostChat(m_score.gameOver(m_spiel, m_clients));
    if (m_gameRunning)
        m_out.gameMarks.push_back({m_out.toAll.size(), false});
    // Who played this game held a gun until now: its idle time counts from here.
    for (const std::int32_t held : m_heldGun)
        if (const auto guard = m_guards.find(held); guard != m_guards.end())
            guard->second.acted(m_now);
    m_heldGun.clear();
    m_gameRunning = false;
    if (end != TGameEnd::TooFewGuns)
        setNeueLandschaftEnabled(true);
    if (end == TGameEnd::TooFewPlayers)
        m_spiel.LastShot = MakeShot(0, 0, 0, 0);
    m_turnClock.stop();
    absentLeaveAfterGame();
}

void TSession::silentConnection(std::int32_t id)
{
    const auto late = m_unanswered.extract(id);
    if (late.empty() || m_clients.SocketOf(id) != late.mapped().connection)
        return;
    log(QStringLiteral("connection %1: no answer to the welcome within %2 s, closed")
            .arg(id)
            .arg(WelcomeAnswerMs / 1000));
    if (!isSlotNumber(m_clients.PlayerOf(id))) {
        turnAwayReturner(id);
        return;
    }
    leave(id);
}

bool TSession::turnClockRules() const
{
    return m_turnClock.isOn() && m_gameRunning && m_spiel.GameMode == TGameMode::TakeTurns;
}

void TSession::planTurnClock(bool turnPassed)
{
    if (!turnClockRules() || !isSlotNumber(m_spiel.Turn)) {
        m_turnClock.stop();
        return;
    }
    if (!turnPassed && m_turnClock.slot() == m_spiel.Turn)
        return;
    // A player skipped in a row gets half the time for each skip, down to the shortest.
    const TConnectionGuard* guard = guardOfSlot(m_spiel.Turn);
    std::int32_t seconds = m_turnClock.limit();
    for (std::int32_t k = guard == nullptr ? 0 : guard->skipsInARow(); k > 0 && seconds > ShortestSkipperTurnS; --k)
        seconds = std::max(ShortestSkipperTurnS, seconds / 2);
    m_turnClock.start(m_spiel.Turn, m_now, seconds);
}

void TSession::turnWarning(std::int32_t slot)
{
    if (!turnClockRules() || m_spiel.Turn != slot)
        return;
    sendHostChat(turnTimeWarning(nickOfSlot(slot), m_turnClock.warningLeftMs()));
}

// The turn passes as it passes from a player who leaves: NextTurn, which changes the wind,
// then the new state to all.
void TSession::turnTimeOut(std::int32_t slot)
{
    if (!turnClockRules() || m_spiel.Turn != slot)
        return;
    const QString nick = nickOfSlot(slot);
    log(QStringLiteral("skip: slot %1 (%2), %3 s are over").arg(slot).arg(nick).arg(m_turnClock.limit()));
    // A player who lets the clock run out again and again, sending nothing, is not there:
    // the others would wait out the whole time at each of its turns.
    TConnectionGuard* guard = guardOfSlot(slot);
    const bool idle = guard != nullptr && guard->skipped();
    if (idle) {
        m_spiel.Players[slot].Damage = OutDamage;
        log(QStringLiteral("idle: slot %1 (%2), skipped %3 times in a row, out of this game")
                .arg(slot)
                .arg(nick)
                .arg(IdleSkipsInARow));
    }
    QStringList lines{skipNotice(nick)};
    if (idle)
        lines.append(idleNotice(nick));
    afterMove(TGameEnd::Idle, lines);
}

TConnectionGuard* TSession::guardOfSlot(std::int32_t slot)
{
    const TClient* holder = m_clients.holderOf(slot);
    const auto guard = holder != nullptr ? m_guards.find(holder->Id) : m_guards.end();
    return guard != m_guards.end() ? &guard->second : nullptr;
}

QString TSession::nickOfSlot(std::int32_t slot) const
{
    const TClient* holder = m_clients.holderOf(slot);
    if (holder != nullptr && !holder->NickName.isEmpty())
        return holder->NickName;
    return QStringLiteral("Spieler %1").arg(slot);
}

QByteArray TSession::hostLine(const QString& text)
{
    // The names in it are the players' own.
    return hostMessage(THostCode::Chat, neutralChatLine(chatPayload(HostNick, toWire(text))));
}

void TSession::sendHostChat(const QString& text)
{
    const QString line = QLatin1String(HostNick) + QStringLiteral(": ") + text;
    log(QStringLiteral("chat host: %1").arg(line));
    sendToAll(hostLine(text));
}

QString TSession::nickOfClient(std::int32_t id) const
{
    const QString nick = m_clients.nickNameOf(id);
    return nick.isEmpty() ? QStringLiteral("Spieler %1").arg(m_clients.PlayerOf(id)) : nick;
}

void TSession::showClients()
{
    TLineList list;
    m_clients.ShowIn(list);
    m_out.clients = list.lines;
    m_out.slotFree = slotFree();
}

void TSession::setNeueLandschaftEnabled(bool enabled)
{
    m_out.neueLandschaftEnabled = enabled;
}

void TSession::log(const QString& line)
{
    m_out.logLines.append(line);
}

} // namespace krachberg
