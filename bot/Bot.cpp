#include "bot/Bot.h"

#include "toolkit/ClientSocket.h"
#include "toolkit/ErrorReport.h"

#include <algorithm>

namespace krachberg {

namespace {

// Every start request restarts the game at the host, and computer players invited together
// would all ask at once: each waits this much longer for every slot before its own, and one
// that sees the game begin meanwhile does not ask.
constexpr int StartStaggerMs = 250;

} // namespace

TBot::TBot(const TBotOptions& options, QObject* parent)
    : QObject(parent),
      cs(new TClientSocket(this)),
      m_options(options),
      m_handler(*this, nullptr),
      m_aimer(options.Level, options.Seed)
{
    cs->setAddress(options.Address);
    cs->setPort(options.Port);
    m_fireTimer.setSingleShot(true);
    m_startTimer.setSingleShot(true);
    connect(cs, &TClientSocket::read, this, &TBot::csRead);
    connect(cs, &TClientSocket::disconnected, this, [this] {
        m_fireTimer.stop();
        m_startTimer.stop();
        emit finished();
    });
    connect(&m_fireTimer, &QTimer::timeout, this, [this] { RunHandler([this] { fireNow(); }); });
    connect(&m_startTimer, &QTimer::timeout, this, [this] { RunHandler([this] { startNow(); }); });
}

TBot::~TBot()
{
    cs->disconnect(this);
}

void TBot::Open()
{
    cs->Open();
}

bool TBot::isConnected() const
{
    return cs->isConnected();
}

void TBot::csRead(const QByteArray& bytes)
{
    for (const QByteArray& message : m_framer.Take(bytes))
        RunHandler([&] { handleMessage(message); });
}

void TBot::handleMessage(const QByteArray& message)
{
    const std::int32_t code = ParseHostMessage(message).Code;
    m_handler.handleMessage(message);

    if (code == HostCode::Welcome || code == HostCode::WelcomeRunning) {
        emit logLine(QStringLiteral("welcome %1: slot %2")
                         .arg(QString::fromLatin1(m_handler.Prefix()))
                         .arg(m_handler.PlayerNo()));
    }
    if (code == HostCode::InviteToStart) {
        m_fireTimer.stop();
        m_shotPending = false;
        if (m_options.Start) {
            const std::int32_t before = std::max(0, m_handler.PlayerNo() - 1);
            m_startTimer.start(m_options.DelayMs + StartStaggerMs * before);
        }
        return;
    }
    if (code == HostCode::NextMove) {
        m_startTimer.stop();
        // The own shot is back once a state shows it as the last one; a state without any
        // last shot is a game (re)started, which no earlier shot belongs to.
        const std::int32_t last = m_handler.Spiel().LastShot.Player;
        if (last == m_handler.PlayerNo() || last == 0)
            m_shotPending = false;
        planFire();
        return;
    }
    if (code == HostCode::WaitForPlayers || code == HostCode::StartedBy ||
        code == HostCode::GameOver || code == HostCode::WelcomeRunning) {
        m_fireTimer.stop();
        m_startTimer.stop();
        m_shotPending = false;
    }
}

// A pending shot keeps its time: with the moves of other players coming in, putting it off
// at each of them would keep a computer player from firing at all.
void TBot::planFire()
{
    if (!m_handler.mayFire() || m_shotPending || m_fireTimer.isActive())
        return;
    m_fireTimer.start(m_options.DelayMs);
}

void TBot::fireNow()
{
    if (m_handler.State() != TPlayState::MayFire || !m_handler.mayFire() || m_shotPending)
        return;
    const TShot shot = m_aimer.Aim(m_handler.Spiel(), m_handler.PlayerNo());
    emit logLine(QStringLiteral("shot: slot %1, angle %2, speed %3")
                     .arg(shot.Player)
                     .arg(shot.Angle)
                     .arg(shot.Speed));
    m_shotPending = true;
    m_handler.fire(QString::number(shot.Angle), QString::number(shot.Speed));
}

void TBot::startNow()
{
    emit logLine(QStringLiteral("start: slot %1").arg(m_handler.PlayerNo()));
    m_handler.start();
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
    cs->Send(message);
}

} // namespace krachberg
