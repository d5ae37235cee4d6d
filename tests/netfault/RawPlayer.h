#pragma once

#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"

#include "tests/support/Wait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

#include <cstdint>
#include <functional>

namespace krachberg::netfault {

// A player's end of a connection to the host on 127.0.0.1 (or another address), driven by
// the test: raw bytes out, the host's messages in, cut into messages as a player window cuts
// them.
class TRawPlayer {
public:
    explicit TRawPlayer(std::uint16_t port, const QHostAddress& host = QHostAddress(QHostAddress::LocalHost),
                        int connectMs = DefaultWaitMs);

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // The host closed the connection (or it broke).
    bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    // Every message received so far.
    const QList<QByteArray>& received() const { return m_received; }
    std::uint16_t localPort() const { return m_socket.localPort(); }
    void send(const QByteArray& bytes);
    void abort() { m_socket.abort(); }

    // Waits up to ms for the next message not yet taken that `wanted` accepts, and takes it
    // and every message before it; empty when none came.
    QByteArray takeFirst(const std::function<bool(const QByteArray&)>& wanted, int ms);
    // The same for the next message that starts with `start` ("005:").
    QByteArray takeFirst(const QByteArray& start, int ms);

private:
    QTcpSocket m_socket;
    THostMessageFramer m_framer;
    QList<QByteArray> m_received;
    qsizetype m_taken = 0;
};

// The slot whose turn a state message gives.
std::int32_t turnOf(const QByteArray& stateMessage);

} // namespace krachberg::netfault
