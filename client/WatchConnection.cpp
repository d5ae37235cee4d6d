/*
 * Feeds the bytes of a client socket through a recording stream and hands the finished messages to
 * callbacks. m_ended lets one ending through: whichever of failure, disconnect, damage or close
 * comes first sets it, and later bytes and signals are dropped until open clears it.
 */
#include "client/WatchConnection.h"

#include "client/PlayerSession.h"

namespace krachberg {

TWatchConnection::TWatchConnection(const QString& target)
{
    m_socket.setAddress(target);
    QObject::connect(&m_socket, &TClientSocket::read, &m_socket, [this](const QByteArray& bytes) { read(bytes); });
    QObject::connect(&m_socket, &TClientSocket::disconnected, &m_socket, [this] { end({}); });
    QObject::connect(&m_socket, &TClientSocket::connectFailed, &m_socket, [this](TConnectFailure failure) {
        if (m_ended)
            return;
        m_ended = true;
        if (onFailed)
            onFailed(connectFailedNotice(m_socket.target(), failure));
    });
}

void TWatchConnection::open()
{
    m_ended = false;
    m_socket.open(TClientSocket::TConnectErrors::Quiet);
}

void TWatchConnection::close()
{
    // Set before the socket closes, so that a disconnected signal from it is not told as an end.
    m_ended = true;
    m_socket.close();
}

void TWatchConnection::read(const QByteArray& bytes)
{
    if (m_ended)
        return;
    std::vector<TRecordedMessage> messages = m_stream.feed(bytes);
    // Messages from these bytes are handed on before damage in them is told.
    if (!messages.empty() && onMessages)
        onMessages(std::move(messages));
    if (!m_stream.error().isEmpty()) {
        // Told before the close, whose own end then says nothing more.
        end(m_stream.error());
        m_socket.close();
    }
}

void TWatchConnection::end(const QString& damage)
{
    if (m_ended)
        return;
    m_ended = true;
    if (onEnded)
        onEnded(damage);
}

} // namespace krachberg
