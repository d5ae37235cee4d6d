#include "bot/Bot.h"

#include "toolkit/ClientSocket.h"
#include "toolkit/ErrorReport.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

namespace krachberg {

namespace {

// A timer's interval until `at`: never below 0, never beyond what a timer takes.
int intervalUntil(std::int64_t at, std::int64_t now)
{
    return static_cast<int>(std::clamp<std::int64_t>(at - now, 0, std::numeric_limits<int>::max()));
}

} // namespace

TBot::TBot(const TBotOptions& options, QObject* parent)
    : QObject(parent), cs(new TClientSocket(this)), m_options(options), m_aimer(options.level, options.seed),
      m_reaction(options.seed)
{
    m_clock.start();
    cs->setAddress(options.address);
    cs->setCoordinator(options.coordinator);
    cs->setCoordinator(options.coordinator);
    cs->setPort(options.port);
    m_session.setNickName(options.nick);
    const std::int64_t windowMs = std::int64_t{options.reconnectS} * 1000;
    m_session.setReconnectPlan({.intervalMs = options.reconnectIntervalMs,
                                .windowMs = static_cast<std::int32_t>(
                                    std::clamp<std::int64_t>(windowMs, 0, std::numeric_limits<std::int32_t>::max())),
                                .giveUpWhenRefused = true});
    m_session.setAutoPlay({.start = options.start, .delayMs = options.delayMs, .games = options.games}, *this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TBot::timerDue);
    connect(cs, &TClientSocket::read, this,
            [this](const QByteArray& bytes) { apply(m_session.read(bytes, now())); });
    // Whoever runs it ends it on the error report (app/RunBot.cpp); the line says why. An
    // attempt to come back reports nothing and tells its own failure.
    connect(cs, &TClientSocket::connectFailed, this, &TBot::connectFailed);
    connect(cs, &TClientSocket::connected, this, &TBot::connected);
    connect(cs, &TClientSocket::progress, this, [this](const QString& text) { emit logLine(text); });
    connect(cs, &TClientSocket::progress, this, [this](const QString& text) { emit logLine(text); });
    connect(cs, &TClientSocket::disconnected, this, &TBot::connectionLost);
}

TBot::~TBot()
{
    cs->disconnect(this);
}

void TBot::open()
{
    cs->open();
}

// The farewell, then the connection closes, and its end ends the computer player. Without a
// connection (trying to come back, or not yet joined) it ends at once.
void TBot::leave()
{
    if (m_session.hasLeft())
        return;
    const bool connected = cs->isConnected();
    if (connected)
        emit logLine(QStringLiteral("leave"));
    apply(m_session.leave(now()));
    cs->close();
    if (!connected)
        emit finished();
}

bool TBot::isConnected() const
{
    return cs->isConnected();
}

void TBot::connected()
{
    m_hasBeenConnected = true;
    apply(m_session.connectionOpened(now()));
}

void TBot::connectionLost()
{
    apply(m_session.connectionLost(cs->target(), now()));
}

void TBot::connectFailed(TConnectFailure failure)
{
    apply(m_session.connectFailed(cs->target(), failure, now(), cs->failureReason()));
}

void TBot::timerDue()
{
    apply(m_session.timePassed(now()));
}

void TBot::apply(const TPlayerOutput& output)
{
    if (output.wakeUp)
        m_timer.start(intervalUntil(*output.wakeUp, now()));
    else
        m_timer.stop();
    // The effects last: one of them may end the computer player.
    for (const player::TEffect& effect : output.effects)
        carryOut(effect);
}

void TBot::carryOut(const player::TEffect& effect)
{
    using namespace player;
    // Each kind of effect has its line; what only a window shows does nothing here.
    const auto visit = [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, TSend>)
            cs->send(e.message);
        else if constexpr (std::is_same_v<T, TStatus>)
            emit logLine(e.text);
        else if constexpr (std::is_same_v<T, TChatLine>)
            emit logLine(QStringLiteral("chat: ") + e.line);
        else if constexpr (std::is_same_v<T, TLogLine>)
            emit logLine(e.line);
        else if constexpr (std::is_same_v<T, TConnect>) {
            if (cs->isConnecting())
                cs->close();
            cs->open(TClientSocket::TConnectErrors::Quiet);
        } else if constexpr (std::is_same_v<T, TNoReturn>) {
            if (cs->isConnecting())
                cs->close();
            emit finished();
        } else if constexpr (std::is_same_v<T, TClose>)
            cs->close();
        else if constexpr (std::is_same_v<T, TError>)
            reportError(e.text);
    };
    std::visit(visit, effect);
}

TShot TBot::aim(const TSpiel& spiel, std::int32_t slot)
{
    return m_aimer.aim(spiel, slot);
}

// Firing together at levels 1 and 2 it waits at least a person's reaction time before a shot.
std::int64_t TBot::reactionMs(TGameMode gameMode)
{
    return waitsReactionTime(m_options.level, gameMode) ? m_reaction.nextMs() : 0;
}

} // namespace krachberg
