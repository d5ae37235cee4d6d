#include "client/Reconnect.h"

#include "toolkit/ClientSocket.h"

#include <QObject>

#include <algorithm>
#include <utility>

namespace krachberg {

TReconnect::TReconnect(TClientSocket& socket, TStatus status, TGaveUp gaveUp)
    : m_socket(socket), m_status(std::move(status)), m_gaveUp(std::move(gaveUp))
{
    m_next.setSingleShot(true);
    QObject::connect(&m_next, &QTimer::timeout, &m_next, [this] { nextDue(); });
    QObject::connect(&m_socket, &TClientSocket::connectFailed, &m_next,
                     [this](TConnectFailure failure) { failed(failure == TConnectFailure::Refused); });
}

void TReconnect::setTiming(std::int32_t intervalMs, std::int32_t windowMs)
{
    m_intervalMs = intervalMs;
    m_windowMs = windowMs;
}

void TReconnect::begin()
{
    m_active = true;
    m_attempts = 0;
    m_since.start();
    m_next.start(m_intervalMs);
}

void TReconnect::tryNow()
{
    m_active = true;
    m_since.start();
    // An attempt still under way makes room for the new one.
    if (m_socket.isConnecting())
        m_socket.close();
    attempt();
}

void TReconnect::stop()
{
    m_active = false;
    m_next.stop();
}

void TReconnect::attempt()
{
    ++m_attempts;
    m_next.start(m_intervalMs);
    m_socket.open(TClientSocket::TConnectErrors::Quiet);
    m_status(QString::fromUtf8(ReconnectingNotice).arg(m_socket.target()));
}

void TReconnect::nextDue()
{
    if (!m_active)
        return;
    // An attempt that has not connected within its interval is given up for the next one.
    if (m_socket.isConnecting())
        m_socket.close();
    if (m_since.elapsed() >= m_windowMs) {
        giveUp();
        return;
    }
    attempt();
}

void TReconnect::failed(bool refused)
{
    if (!m_active)
        return;
    if (refused && m_giveUpWhenRefused) {
        giveUp();
        return;
    }
    // The last attempt of the window tells no next one.
    if (m_since.elapsed() + m_next.remainingTime() >= m_windowMs) {
        giveUp();
        return;
    }
    m_status(retryText());
}

void TReconnect::giveUp()
{
    stop();
    m_status(QString::fromUtf8(GaveUpNotice));
    m_gaveUp();
}

// Whole seconds, rounded up: "in 0 Sekunden" would be there already.
QString TReconnect::retryText() const
{
    const std::int32_t leftMs = std::max(0, m_next.remainingTime());
    const std::int32_t seconds = std::max(1, (leftMs + 999) / 1000);
    const QString when = seconds == 1 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(seconds);
    return QString::fromUtf8(RetryNotice).arg(when);
}

} // namespace krachberg
