#include "toolkit/ClientSocket.h"

#include "toolkit/ErrorReport.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace krachberg {

namespace {

constexpr int WsaEAccess = 10013;
constexpr int WsaEInvalid = 10022;
constexpr int WsaEWouldBlock = 10035;
constexpr int WsaEMessageSize = 10040;
constexpr int WsaEOperationNotSupported = 10045;
constexpr int WsaEAddressInUse = 10048;
constexpr int WsaEAddressNotAvailable = 10049;
constexpr int WsaENetworkUnreachable = 10051;
constexpr int WsaENoBuffers = 10055;
constexpr int WsaETimedOut = 10060;
constexpr int WsaEConnectionRefused = 10061;
constexpr int WsaEConnectionReset = 10054;
constexpr int WsaHostNotFound = 11001;

QString asynchronousError(int number)
{
    return QStringLiteral("Asynchronous socket error %1").arg(number);
}

} // namespace

int SocketErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return WsaEConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return WsaEConnectionReset;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return WsaHostNotFound;
    case QAbstractSocket::SocketAccessError:
        return WsaEAccess;
    case QAbstractSocket::SocketResourceError:
        return WsaENoBuffers;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return WsaETimedOut;
    case QAbstractSocket::DatagramTooLargeError:
        return WsaEMessageSize;
    case QAbstractSocket::NetworkError:
        return WsaENetworkUnreachable;
    case QAbstractSocket::AddressInUseError:
        return WsaEAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return WsaEAddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return WsaEOperationNotSupported;
    case QAbstractSocket::UnfinishedSocketOperationError:
    case QAbstractSocket::TemporaryError:
        return WsaEWouldBlock;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::OperationError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::UnknownSocketError:
        return WsaEInvalid;
    }
    return WsaEInvalid;
}

TClientSocket::TClientSocket(QObject* parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    // The game talks to the address typed in, never through a proxy from the environment.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // Messages are small and each one is a move; none may wait for the next.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit connected();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = m_socket->readAll();
        if (!bytes.isEmpty())
            emit read(bytes);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &TClientSocket::disconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TClientSocket::onError);
}

TClientSocket::~TClientSocket()
{
    // The socket goes with us; none of its last notifications may reach a half-destroyed owner.
    m_socket->disconnect(this);
}

void TClientSocket::Open()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    if (m_address.isEmpty()) {
        ReportError(QStringLiteral("No address specified"));
        return;
    }
    QHostAddress host;
    if (!host.setAddress(m_address) || host.protocol() != QAbstractSocket::IPv4Protocol) {
        ReportError(asynchronousError(WsaEAddressNotAvailable));
        return;
    }
    m_socket->connectToHost(host, m_port);
}

void TClientSocket::Close()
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

void TClientSocket::Send(const QByteArray& message)
{
    if (!isConnected())
        return;
    if (m_socket->write(message) < 0) {
        const QAbstractSocket::SocketError error = m_socket->error();
        ReportError(QStringLiteral("Windows socket error: %1 (%2), on API 'send'")
                        .arg(m_socket->errorString())
                        .arg(SocketErrorNumber(error)));
        m_socket->abort();
        return;
    }
    m_socket->flush();
}

void TClientSocket::onError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    ReportError(asynchronousError(SocketErrorNumber(error)));
}

} // namespace krachberg
