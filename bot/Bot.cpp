#include "bot/Bot.h"

#include "toolkit/ClientSocket.h"
#include "toolkit/ErrorReport.h"

#include <algorithm>
#include <limits>

namespace krachberg {

namespace {

// Every start request restarts the game at the host, and computer players invited together
// would all ask at once: each waits this much longer for every slot before its own, and one
// that sees the game begin meanwhile does not ask.
constexpr std::int64_t StartStaggerMs = 250;

// A timer's interval from any number of milliseconds: never below 0, never beyond what a
// timer takes. The sums are made in 64 bits, where no option or welcome value can overflow.
int timerInterval(std::int64_t ms)
{
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

} // namespace

TBot::TBot(const TBotOptions& options, QObject* parent)
    : QObject(parent),
      cs(new TClientSocket(this)),
      m_options(options),
      m_handler(*this, nullptr),
      m_aimer(options.level, options.seed),
      m_reaction(options.seed),
      m_reconnect(
          *cs, [this](const QString& text) { emit logLine(text); }, [this] { emit finished(); })
{
    cs->setAddress(options.address);
    cs->setCoordinator(options.coordinator);
    cs->setPort(options.port);
    m_reconnect.setTiming(options.reconnectIntervalMs,
                          static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{options.reconnectS} * 1000, 0,
                                                                            std::numeric_limits<std::int32_t>::max())));
    m_reconnect.setGiveUpWhenRefused(true);
    m_fireTimer.setSingleShot(true);
    m_startTimer.setSingleShot(true);
    connect(cs, &TClientSocket::read, this, [this](const QByteArray& bytes) { m_handler.read(bytes); });
    // Whoever runs it ends it on the error report (app/RunBot.cpp); the line says why. An
    // attempt to come back reports nothing and tells its own failure.
    connect(cs, &TClientSocket::connectFailed, this, [this](TConnectFailure failure) {
        if (!m_reconnect.isActive())
            m_handler.connectFailed(connectFailedNotice(cs->target(), failure, cs->failureReason()));
    });
    connect(cs, &TClientSocket::connected, this, &TBot::connected);
    connect(cs, &TClientSocket::progress, this, [this](const QString& text) { emit logLine(text); });
    connect(cs, &TClientSocket::disconnected, this, &TBot::connectionLost);
    connect(&m_fireTimer, &QTimer::timeout, this, [this] { runHandler([this] { fireNow(); }); });
    connect(&m_startTimer, &QTimer::timeout, this, [this] { runHandler([this] { startNow(); }); });
}

TBot::~TBot()
{
    cs->disconnect(this);
}

void TBot::open()
{
    cs->open();
}

bool TBot::isConnected() const
{
    return cs->isConnected();
}

void TBot::connected()
{
    m_hasBeenConnected = true;
    if (!m_handler.isHostLost())
        return;
    m_reconnect.stop();
    m_handler.connectionOpened();
}

void TBot::connectionLost()
{
    stopTimers();
    // After its farewell the end is its own doing, which the handler takes for no lost host.
    m_handler.hostLost();
    if (m_leaving || m_options.reconnectS <= 0 || m_handler.isGameFull()) {
        emit finished();
        return;
    }
    m_reconnect.begin();
}

void TBot::welcomed(bool gameRunning)
{
    emit logLine(QStringLiteral("welcome %1: slot %2")
                     .arg(QString::fromLatin1(m_handler.Prefix()))
                     .arg(m_handler.PlayerNo()));
    if (!gameRunning)
        return;
    stopTimers();
    // A game that runs without us: its end is no game played. A host that gives the own gun
    // back follows with a welcome of its own and the state.
    m_inGame = false;
}

void TBot::waitingForPlayers()
{
    m_inGame = false;
    stopTimers();
}

void TBot::invitedToStart()
{
    m_fireTimer.stop();
    m_shotPending = false;
    m_onTurn = false;
    m_inGame = false;
    if (!m_startSent)
        invited();
}

void TBot::gameStarted()
{
    stopTimers();
}

void TBot::nextMove()
{
    m_startTimer.stop();
    m_invited = false;
    m_startSent = false;
    const TSpiel& spiel = m_handler.Spiel();
    const std::int32_t slot = m_handler.ownSlot();
    if (slot != 0 && isInPlay(spiel.Players[slot]))
        m_inGame = true;
    // The own shot is back once a state shows it as the last one; a state without any last
    // shot is a game (re)started, which no earlier shot belongs to.
    const std::int32_t last = spiel.LastShot.Player;
    if (last == slot || last == 0)
        m_shotPending = false;
    // Taking turns, a turn given anew allows a shot again, even when the last one never came
    // back (the host passed the turn on before it arrived); the same turn told twice does not.
    const bool onTurn = spiel.GameMode == TGameMode::TakeTurns && slot != 0 && m_handler.mayFire();
    if (onTurn && !m_onTurn)
        m_shotPending = false;
    m_onTurn = onTurn;
    planFire();
}

void TBot::gameOver()
{
    m_fireTimer.stop();
    m_shotPending = false;
    m_onTurn = false;
    // Firing together, a shot that was on its way when the game ended is still fired and
    // brings another game over: that one ends no game, and the next game's start that the
    // first one planned stands.
    if (!m_inGame)
        return;
    stopTimers();
    m_inGame = false;
    ++m_gamesPlayed;
    if (m_options.games > 0 && m_gamesPlayed >= m_options.games) {
        leaveGame();
        return;
    }
    // Nobody invites to the next game: a player of this one starts it. One that joined while
    // it ran leaves that to those who played.
    invited();
}

void TBot::invited()
{
    const std::int32_t slot = m_handler.ownSlot();
    if (!m_options.start || slot == 0)
        return;
    m_invited = true;
    m_startTimer.start(timerInterval(std::int64_t{m_options.delayMs} + StartStaggerMs * (slot - 1)));
}

// A pending shot keeps its time: with the moves of other players coming in, putting it off
// at each of them would keep a computer player from firing at all.
void TBot::planFire()
{
    if (m_handler.ownSlot() == 0 || !m_handler.mayFire() || m_shotPending || m_fireTimer.isActive())
        return;
    std::int64_t waitMs = m_options.delayMs;
    if (waitsReactionTime(m_options.level, m_handler.Spiel().GameMode))
        waitMs = std::max<std::int64_t>(waitMs, m_reaction.nextMs());
    m_fireTimer.start(timerInterval(waitMs));
}

void TBot::fireNow()
{
    const std::int32_t slot = m_handler.ownSlot();
    if (slot == 0 || m_handler.State() != TPlayState::MayFire || !m_handler.mayFire() || m_shotPending)
        return;
    const TShot shot = m_aimer.aim(m_handler.Spiel(), slot);
    emit logLine(QStringLiteral("shot: slot %1, angle %2, speed %3")
                     .arg(shot.Player)
                     .arg(shot.Angle)
                     .arg(shot.Speed));
    m_shotPending = true;
    m_handler.fire(QString::number(shot.Angle), QString::number(shot.Speed));
}

void TBot::startNow()
{
    const std::int32_t slot = m_handler.ownSlot();
    if (!m_invited || m_startSent || slot == 0)
        return;
    m_invited = false;
    m_startSent = true;
    emit logLine(QStringLiteral("start: slot %1").arg(slot));
    m_handler.start();
}

// The farewell, then the connection closes; its end ends the computer player as a host that
// closed would.
void TBot::leave()
{
    if (m_leaving)
        return;
    if (!cs->isConnected()) {
        stopTimers();
        m_leaving = true;
        m_reconnect.stop();
        cs->close();
        emit finished();
        return;
    }
    stopTimers();
    emit logLine(QStringLiteral("leave"));
    m_leaving = true;
    m_reconnect.stop();
    m_handler.leave();
    // The end of the connection that follows ends the computer player.
    cs->close();
}

void TBot::leaveGame()
{
    stopTimers();
    emit logLine(QStringLiteral("leave after %1 games").arg(m_gamesPlayed));
    m_leaving = true;
    m_reconnect.stop();
    m_handler.leave();
    cs->close();
}

void TBot::stopTimers()
{
    m_fireTimer.stop();
    m_startTimer.stop();
    m_invited = false;
    m_startSent = false;
    m_shotPending = false;
}

void TBot::setStatusText(const QString& text)
{
    emit logLine(text);
}

void TBot::appendChatLine(const QString& line)
{
    emit logLine(QStringLiteral("chat: ") + line);
}

void TBot::send(const QByteArray& message)
{
    cs->send(message);
}

} // namespace krachberg
