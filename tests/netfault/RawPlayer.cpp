#include "tests/netfault/RawPlayer.h"

#include "tests/support/Wait.h"

#include <QHostAddress>

namespace krachberg::netfault {

namespace {

// Where the turn stands in a state message: after the code, the 200 heights and the rest of
// the game before it.
constexpr qsizetype TurnOffset = 4 + 240;

} // namespace

TRawPlayer::TRawPlayer(std::uint16_t port, const QHostAddress& host, int connectMs)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                     [this] { m_received.append(m_framer.take(m_socket.readAll())); });
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket.connectToHost(host, port);
    // The test sees a failed connect through isConnected.
    waitUntil([this] { return isConnected(); }, connectMs);
}

void TRawPlayer::send(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

QByteArray TRawPlayer::takeFirst(const std::function<bool(const QByteArray&)>& wanted, int ms)
{
    QByteArray found;
    waitUntil(
        [&] {
            while (m_taken < m_received.size()) {
                const QByteArray& message = m_received.at(m_taken++);
                if (wanted(message)) {
                    found = message;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

QByteArray TRawPlayer::takeFirst(const QByteArray& start, int ms)
{
    return takeFirst([&](const QByteArray& message) { return message.startsWith(start); }, ms);
}

std::int32_t turnOf(const QByteArray& stateMessage)
{
    if (stateMessage.size() != StateMessageLength)
        return -1;
    return static_cast<std::uint8_t>(stateMessage.at(TurnOffset));
}

} // namespace krachberg::netfault
