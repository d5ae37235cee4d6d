#pragma once

#include <optional>

#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>

#include <ostream>

// A state message shows its code, a digest of the heights and every other byte as a number;
// anything else shows as text.
void PrintTo(const QByteArray& message, std::ostream* out);

// A player's end of a connection, driven by the test: it sends raw bytes and collects what
// the host sends, cut into messages by length since TCP may merge two of them on the way.
class TTestClient {
public:
    static constexpr int WaitMs = 5000;

    explicit TTestClient(quint16 port);

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(QByteArrayView bytes);
    void close() { m_socket.disconnectFromHost(); }
    void abort() { m_socket.abort(); }
    // Lets the client stop taking bytes from the system, so what the host sends piles up.
    void stopReading()
    {
        m_reading = false;
        m_socket.setReadBufferSize(1);
    }

    // The next message not yet taken, waiting up to WaitMs; empty when none came.
    QByteArray next();
    bool waitClosedByHost();
    qsizetype pending() const { return m_received.size() - m_taken; }
    qsizetype receivedBytes() const { return m_receivedBytes; }
    // What every test client of the process has sent so far, in bytes.
    static qsizetype sentBytes() { return s_sentBytes; }

    // What the host's welcome told this client to put in front of its messages.
    QByteArray Prefix;
    // The host's lines on players who joined, left or were knocked out; next() passes them by.
    const QList<QByteArray>& comingAndGoing() const { return m_comingAndGoing; }
    // The rejoin token the host last gave; next() passes its line by.
    std::optional<std::uint64_t> rejoinToken;

private:
    QList<QByteArray> m_comingAndGoing;
    QTcpSocket m_socket;
    krachberg::THostMessageFramer m_framer;
    QList<QByteArray> m_received;
    qsizetype m_taken = 0;
    qsizetype m_receivedBytes = 0;
    bool m_closed = false;
    bool m_reading = true;
    static inline qsizetype s_sentBytes = 0;
};
