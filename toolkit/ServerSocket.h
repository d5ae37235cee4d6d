#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <cstdint>
#include <memory>

class QSocketNotifier;

class QTcpSocket;

namespace krachberg {

class TServerSocket;

// Every connection the listening socket accepts gets a number of its own, never given twice
// in the life of the socket, so a number held after its connection went names nothing.
using TConnectionId = quint64;

// The host-side end of one player's connection, held by value. It refers to its connection
// by number: once the connection has gone (closed by either side, or its socket destroyed),
// send and close do nothing and localAddress is empty.
class TServerConnection {
public:
    TServerConnection() = default;
    TServerConnection(TServerSocket* server, TConnectionId id);

    bool isNull() const { return m_id == 0; }
    TConnectionId id() const { return m_id; }
    bool isOpen() const;

    void send(QByteArrayView message) const;
    // Closes from the host's side: the peer sees its connection end, no disconnect event
    // follows, and the connection is released after the running handler.
    void close() const;
    QString localAddress() const;

    friend bool operator==(const TServerConnection& a, const TServerConnection& b)
    {
        return a.m_id == b.m_id && a.m_serverKey == b.m_serverKey;
    }

private:
    QPointer<TServerSocket> m_server;
    const void* m_serverKey = nullptr;
    TConnectionId m_id = 0;
};

// The listening TCP socket and its connections. Its events come from the one event loop:
// clientConnect when a connection was accepted, clientRead with all bytes waiting on a
// connection as one message, clientDisconnect when a connection ended without the host
// closing it (the peer closed it, it broke, its peer vanished and keep-alive found it out,
// or it was dropped for not reading). No event is ever emitted from inside a call of this
// class, so a handler may send to all connections without another handler running in
// between. Every accepted connection has keep-alive on (toolkit/KeepAlive.h).
class TServerSocket : public QObject {
    Q_OBJECT

public:
    // What one connection may have queued that the network has not taken yet. A peer that
    // stops reading would otherwise grow the host's memory with every message sent to it;
    // past this the connection is dropped.
    static constexpr qint64 SendQueueCap = 256 * 1024;
    // What one connection may have read that the host has not taken yet: a read brings at
    // most this much, and a peer that sends faster than the host takes is held back by TCP
    // instead of growing the host's memory. Many times a burst of honest messages.
    static constexpr qint64 ReadBufferCap = 64 * 1024;
    // After a failed accept (out of descriptors, say) the socket tries again this much later;
    // the connections it has stay as they are.
    static constexpr int AcceptRetryMs = 500;
    // How often the connections that watchAcknowledged watches are looked at: what is
    // counted from the acknowledgement (the time for the welcome's answer) starts at most this
    // late.
    static constexpr int AcknowledgedPollMs = 50;

    explicit TServerSocket(QObject* parent = nullptr);
    ~TServerSocket() override;

    // True when listening. On failure the texts below tell why. QHostAddress::Any listens on
    // IPv6 and IPv4 at once (one dual-stack socket; IPv4 alone where the system has no IPv6).
    bool listen(const QHostAddress& address, quint16 port);
    bool isListening() const;
    quint16 port() const;
    // Stops listening and closes every connection.
    void stop();

    // The system's reason for the last failed Listen, e.g. "The address is protected".
    QString errorString() const;
    // The same as the message box shows it:
    // "Windows socket error: <reason> (<number>), on API '<call>'", the number as
    // socketErrorNumber gives it.
    QString listenErrorText() const;

    TServerConnection connection(TConnectionId id);
    bool isOpen(TConnectionId id) const;
    // One message per call, written and handed to the system at once. Nothing happens on a
    // connection that has gone.
    void send(TConnectionId id, QByteArrayView message);
    void close(TConnectionId id);
    QString localAddress(TConnectionId id) const;
    // The player's address: the peer's, or for a connection that came by a relay the address
    // that the relay saw (adoptConnected). Empty when the connection has gone.
    QString peerAddress(TConnectionId id) const;
    // Takes a connection that did not come from the listening socket (an outbound one to a
    // relay, already connected) as one of its own, with the address of the player at its
    // other end; clientConnect follows as for an accepted one, after the running handler.
    // The socket becomes this object's.
    TConnectionId adoptConnected(QTcpSocket* socket, const QHostAddress& player);
    // The system's descriptor of the connection, -1 when it has gone.
    qintptr descriptor(TConnectionId id) const;
    qsizetype connectionCount() const { return m_connections.size(); }
    // The bytes written to the connection that the peer's TCP has not acknowledged yet: what
    // the socket still holds and what the system does (toolkit/SendQueue.h). -1 when it has
    // gone or the system cannot tell.
    qint64 unacknowledged(TConnectionId id) const;
    // Emits acknowledged(id) once everything written to the connection so far has been
    // acknowledged by its peer's TCP (or the system cannot tell), at the latest
    // AcknowledgedPollMs after it was; nothing when the connection goes first.
    void watchAcknowledged(TConnectionId id);

signals:
    void clientConnect(krachberg::TConnectionId id);
    void clientRead(krachberg::TConnectionId id, const QByteArray& message);
    void clientDisconnect(krachberg::TConnectionId id);
    // Accepting failed with the system's reason; accepting goes on AcceptRetryMs later. Sent
    // once for a run of failures, again only after a connection was accepted in between.
    void acceptFailed(const QString& reason);
    // What watchAcknowledged waited for: the peer has everything written to it so far.
    void acknowledged(krachberg::TConnectionId id);

private:
    void accept();
    void pauseAccepting(int error);
    TConnectionId adopt(QTcpSocket* socket, bool announceLater = false);
    void connectionEnded(TConnectionId id);
    void connectionError(TConnectionId id, QAbstractSocket::SocketError error);
    void pollAcknowledged();

    // Listens and owns the listening descriptor; the notifier and accept4 take the
    // connections.
    QTcpServer m_server;
    std::unique_ptr<QSocketNotifier> m_acceptNotifier;
    QTimer m_acceptRetry;
    QHash<TConnectionId, QTcpSocket*> m_connections;
    // The players' addresses of the connections that came by a relay.
    QHash<TConnectionId, QHostAddress> m_relayedPeers;
    // The connections watchAcknowledged waits for, looked at by m_acknowledgedPoll.
    QList<TConnectionId> m_watched;
    QTimer m_acknowledgedPoll;
    TConnectionId m_lastId = 0;
    bool m_acceptFailing = false;
    QAbstractSocket::SocketError m_listenError = QAbstractSocket::UnknownSocketError;
    QString m_listenErrorString;
};

// An address in dotted IPv4 form; an IPv4-mapped IPv6 address gives its IPv4 form, any other
// address an empty text.
QString dottedIPv4(const QHostAddress& address);
// An address as the host shows it: IPv4 (also one that came to a dual-stack socket as
// "::ffff:a.b.c.d") dotted, IPv6 in its usual form with its scope ("fe80::1%eth0").
QString peerAddressText(const QHostAddress& address);

} // namespace krachberg
