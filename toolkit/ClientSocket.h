#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "toolkit/ConnectFailure.h"
#include "toolkit/DefaultPort.h"

#include <cstdint>
#include <memory>

class QTcpSocket;

namespace krachberg {

class TCodeJoin;

// A player's connection to the host: non-blocking, every notification an event of the event
// loop. Its failures are reported as errors of this connection (reportConnectionError; a
// message box of them goes once the connection is made again), never thrown: "No address
// specified" when it is opened without an address, "Asynchronous socket error %d" when the
// connection cannot be made (unless it was opened quietly) or breaks; a connection that cannot
// be made is also told by connectFailed. The host closing the connection is no error and shows
// nothing. Once connected, the connection is watched with TCP keepalive (toolkit/KeepAlive.h):
// a host that vanished breaks it within 30 seconds.
class TClientSocket : public QObject {
    Q_OBJECT

public:
    explicit TClientSocket(QObject* parent = nullptr);
    ~TClientSocket() override;

    // Connecting to a connection that is not made within this gives up: otherwise TCP tries
    // for minutes while the player looks at a window that does nothing.
    static constexpr int ConnectTimeoutMs = 10000;
    // Another time for that, for tests that must not wait ten seconds.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

    // Where to connect, as typed: a dotted IPv4 address, an IPv6 address or a host name, each
    // optionally with ":PORT" (toolkit/HostAndPort.h); without one the port below. A name is
    // looked up without blocking.
    QString address() const { return m_address; }
    void setAddress(const QString& address) { m_address = address; }
    // The address may also be an invitation code, "K7M2-QX9P", or its link,
    // "krachberg://K7M2-QX9P@HOST[:PORT]" (protocol/InvitationCode.h): then the code's
    // coordinator finds the host (toolkit/CodeJoin.h), which a bare code finds at this one
    // ("HOST" or "HOST:PORT"; empty: none set, and a bare code fails).
    void setCoordinator(const QString& coordinator) { m_coordinator = coordinator; }
    std::uint16_t port() const { return m_port; }
    void setPort(std::uint16_t port) { m_port = port; }
    // Where the last open went, "host:port" ("[::1]:5000"), or the address as typed when it
    // could not be read.
    QString target() const { return m_target; }
    // Why the last join by an invitation code failed, in German ("Unbekannter
    // Einladungscode"); empty after any other open.
    QString failureReason() const { return m_failureReason; }

    // How a failure to connect is told: reported, or only by connectFailed (an attempt to
    // come back, whose failures the status line tells).
    enum class TConnectErrors { Report, Quiet };

    // Starts connecting and returns at once; a socket that is open or opening stays as it is.
    void open(TConnectErrors errors = TConnectErrors::Report);
    void close();
    bool isConnected() const;
    // Connecting and not connected yet.
    bool isConnecting() const;
    // The port of this end of the connection; 0 while there is none.
    std::uint16_t localPort() const;

    // One message, one write, handed to the system at once. A socket that is not connected
    // sends nothing and reports nothing.
    void send(const QByteArray& message);

signals:
    // The connection that open started is made.
    void connected();
    // What joining by a code does now, in German ("Verbinde über die Vermittlung ...",
    // "Verbunden über die Weiterleitung").
    void progress(const QString& text);
    // Everything that was waiting at one read notification.
    void read(const QByteArray& bytes);
    // The connection that was made has ended: closed by either side, or broken. Emitted once
    // per connection.
    void disconnected();
    // The connection that open started could not be made; emitted after the error report was
    // queued, once per open.
    void connectFailed(krachberg::TConnectFailure failure);

private:
    void wire(QTcpSocket* socket);
    void becameConnected();
    void openByCode();
    void adoptJoined(QTcpSocket* socket, const QString& how);
    void onError(QAbstractSocket::SocketError error);
    void connectionEnded();
    void failConnecting(TConnectFailure failure, const QString& report);

    QTcpSocket* m_socket;
    QTimer m_connectTimer;
    int m_connectTimeoutMs = ConnectTimeoutMs;
    QString m_address;
    QString m_coordinator;
    QString m_target;
    QString m_failureReason;
    std::unique_ptr<TCodeJoin> m_codeJoin;
    std::uint16_t m_port = DefaultPort;
    bool m_connected = false;
    TConnectErrors m_connectErrors = TConnectErrors::Report;
};

} // namespace krachberg
