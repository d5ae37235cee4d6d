#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include "toolkit/DefaultPort.h"

#include <cstdint>

class QTcpSocket;

namespace krachberg {

// A player's connection to the host: non-blocking, every notification an event of the event
// loop. Its failures are reported (reportError), never thrown: "No address specified" when it
// is opened without an address, "Asynchronous socket error %d" when the connection cannot be
// made (unless it was opened quietly) or breaks. The host closing the connection is no error and shows nothing. Once
// connected, the connection is watched with TCP keepalive (toolkit/KeepAlive.h): a host that
// vanished breaks it within 30 seconds.
class TClientSocket : public QObject {
    Q_OBJECT

public:
    explicit TClientSocket(QObject* parent = nullptr);
    ~TClientSocket() override;

    // A dotted IPv4 address; it is never looked up as a host name.
    QString address() const { return m_address; }
    void setAddress(const QString& address) { m_address = address; }
    std::uint16_t port() const { return m_port; }
    void setPort(std::uint16_t port) { m_port = port; }

    // How a failure to connect is told: reported, or only by connectFailed (an attempt to
    // come back, whose failures the status line tells).
    enum class TConnectErrors { Report, Quiet };

    // Starts connecting and returns at once; a socket that is open or opening stays as it is.
    // connectFailed follows when the connection cannot be made.
    void open(TConnectErrors errors = TConnectErrors::Report);
    // Connecting and not connected yet.
    bool isConnecting() const;
    void close();
    bool isConnected() const;
    // The port of this end of the connection; 0 while there is none.
    std::uint16_t localPort() const;

    // One message, one write, handed to the system at once. A socket that is not connected
    // sends nothing and reports nothing.
    void send(const QByteArray& message);

signals:
    // The connection asked for by open is made.
    void connected();
    // The connection asked for by open cannot be made, with the text the report has;
    // refused when the host's machine answered that nobody listens on the port.
    void connectFailed(const QString& text, bool refused);
    // Everything that was waiting at one read notification.
    void read(const QByteArray& bytes);
    // The connection that was made has ended: closed by either side, or broken. Emitted once
    // per connection.
    void disconnected();

private:
    void onError(QAbstractSocket::SocketError error);
    void connectionNotMade(const QString& text, bool refused = false);
    void connectionEnded();

    QTcpSocket* m_socket;
    QString m_address;
    std::uint16_t m_port = DefaultPort;
    bool m_connected = false;
    TConnectErrors m_connectErrors = TConnectErrors::Report;
};

} // namespace krachberg
