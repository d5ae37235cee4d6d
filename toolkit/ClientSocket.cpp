#include "toolkit/ClientSocket.h"

#include "toolkit/ErrorReport.h"
#include "toolkit/KeepAlive.h"
#include "toolkit/SocketErrors.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace krachberg {

TClientSocket::TClientSocket(QObject* parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    // The game talks to the address typed in, never through a proxy from the environment.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // Messages are small and each one is a move; none may wait for the next.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A host that vanishes without a word (power cut, sleep, cable gone) would otherwise
        // leave the player waiting for ever.
        enableKeepAlive(m_socket->socketDescriptor());
        m_connected = true;
        emit connected();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = m_socket->readAll();
        if (!bytes.isEmpty())
            emit read(bytes);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &TClientSocket::connectionEnded);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TClientSocket::onError);
}

TClientSocket::~TClientSocket()
{
    // The socket goes with us; none of its last notifications may reach a half-destroyed owner.
    m_socket->disconnect(this);
}

void TClientSocket::open(TConnectErrors errors)
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    m_connectErrors = errors;
    if (m_address.isEmpty()) {
        connectionNotMade(QStringLiteral("No address specified"));
        return;
    }
    QHostAddress host;
    if (!host.setAddress(m_address) || host.protocol() != QAbstractSocket::IPv4Protocol) {
        connectionNotMade(asynchronousSocketErrorText(socketErrorNumber(QAbstractSocket::SocketAddressNotAvailableError)));
        return;
    }
    m_socket->connectToHost(host, m_port);
}

bool TClientSocket::isConnecting() const
{
    const QAbstractSocket::SocketState state = m_socket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

// Told after the call that asked for the connection has returned, as a failure the system
// found out later is.
void TClientSocket::connectionNotMade(const QString& text, bool refused)
{
    if (m_connectErrors == TConnectErrors::Report)
        reportError(text);
    QMetaObject::invokeMethod(this, [this, text, refused] { emit connectFailed(text, refused); }, Qt::QueuedConnection);
}

void TClientSocket::close()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->disconnectFromHost();
        return;
    }
    m_socket->abort();
}

bool TClientSocket::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

std::uint16_t TClientSocket::localPort() const
{
    return m_socket->localPort();
}

void TClientSocket::send(const QByteArray& message)
{
    if (!isConnected())
        return;
    if (m_socket->write(message) < 0) {
        const QAbstractSocket::SocketError error = m_socket->error();
        reportError(windowsSocketErrorText(m_socket->errorString(), socketErrorNumber(error),
                                           QLatin1StringView("send")));
        m_socket->abort();
        return;
    }
    m_socket->flush();
}

void TClientSocket::onError(QAbstractSocket::SocketError error)
{
    if (!m_connected) {
        connectionNotMade(asynchronousSocketErrorText(socketErrorNumber(error)),
                          error == QAbstractSocket::ConnectionRefusedError);
        return;
    }
    if (error != QAbstractSocket::RemoteHostClosedError)
        reportError(asynchronousSocketErrorText(socketErrorNumber(error)));
    // A connection that broke (reset, keepalive or send time-out) ends like one the host
    // closed, once the socket has had its say.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_connected || m_socket->state() == QAbstractSocket::ConnectedState)
                return;
            m_socket->abort();
            connectionEnded();
        },
        Qt::QueuedConnection);
}

void TClientSocket::connectionEnded()
{
    if (!m_connected)
        return;
    m_connected = false;
    emit disconnected();
}

} // namespace krachberg
