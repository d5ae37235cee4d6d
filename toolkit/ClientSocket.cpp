#include "toolkit/ClientSocket.h"

#include "protocol/InvitationCode.h"
#include "toolkit/CodeJoin.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/HostAndPort.h"
#include "toolkit/KeepAlive.h"
#include "toolkit/SocketErrors.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace krachberg {

namespace {

TConnectFailure failureOf(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::ConnectionRefusedError)
        return TConnectFailure::Refused;
    if (error == QAbstractSocket::HostNotFoundError)
        return TConnectFailure::NameNotFound;
    if (error == QAbstractSocket::NetworkError)
        return TConnectFailure::NoRoute;
    if (error == QAbstractSocket::SocketTimeoutError)
        return TConnectFailure::NoAnswer;
    if (error == QAbstractSocket::SocketAddressNotAvailableError)
        return TConnectFailure::BadAddress;
    return TConnectFailure::Other;
}

} // namespace

TClientSocket::TClientSocket(QObject* parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    // The game talks to the address typed in, never through a proxy from the environment.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    wire(m_socket);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            return;
        m_socket->abort();
        failConnecting(TConnectFailure::NoAnswer,
                       asynchronousSocketErrorText(socketErrorNumber(QAbstractSocket::SocketTimeoutError)));
    });
}

void TClientSocket::wire(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::connected, this, &TClientSocket::becameConnected);
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = m_socket->readAll();
        if (!bytes.isEmpty())
            emit read(bytes);
    });
    connect(socket, &QTcpSocket::disconnected, this, &TClientSocket::connectionEnded);
    connect(socket, &QTcpSocket::errorOccurred, this, &TClientSocket::onError);
}

void TClientSocket::becameConnected()
{
    // Messages are small and each one is a move; none may wait for the next.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A host that vanishes without a word (power cut, sleep, cable gone) would otherwise
    // leave the player waiting for ever.
    enableKeepAlive(m_socket->socketDescriptor());
    m_connected = true;
    m_connectTimer.stop();
    // What a failed or broken connection of this socket reported is over now.
    withdrawConnectionErrors(this);
    emit connected();
}

void TClientSocket::openByCode()
{
    const std::optional<TCodeInvitation> invitation = parseCodeInvitation(m_address);
    QString host = invitation->coordinatorHost;
    std::uint16_t port = invitation->coordinatorPort;
    if (host.isEmpty()) {
        if (const std::optional<THostAndPort> where = parseHostAndPort(m_coordinator, DefaultCoordinatorPort)) {
            host = where->host;
            port = where->port;
        }
    }
    m_target = formatInvitationCode(invitation->code);
    TCodeJoin::TCallbacks callbacks;
    callbacks.progress = [this](const QString& text) { emit progress(text); };
    callbacks.joined = [this](QTcpSocket* socket, const QString& how) {
        // Out of the join's own handler before it goes.
        QMetaObject::invokeMethod(this, [this, socket, how] { adoptJoined(socket, how); }, Qt::QueuedConnection);
    };
    callbacks.failed = [this](const QString& why) {
        QMetaObject::invokeMethod(
            this,
            [this, why] {
                m_codeJoin.reset();
                m_failureReason = why;
                failConnecting(TConnectFailure::Other, why);
            },
            Qt::QueuedConnection);
    };
    m_codeJoin = std::make_unique<TCodeJoin>(*invitation, host, port, std::move(callbacks));
    m_codeJoin->start();
}

void TClientSocket::adoptJoined(QTcpSocket* socket, const QString& how)
{
    m_codeJoin.reset();
    m_socket->disconnect(this);
    m_socket->deleteLater();
    m_socket = socket;
    socket->setParent(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    wire(socket);
    emit progress(QStringLiteral("Verbunden ") + how);
    becameConnected();
    // What the host sent before the socket was handed over.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, [socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
}

TClientSocket::~TClientSocket()
{
    // The socket goes with us; none of its last notifications may reach a half-destroyed owner.
    m_socket->disconnect(this);
}

void TClientSocket::open(TConnectErrors errors)
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState || m_codeJoin)
        return;
    m_connectErrors = errors;
    m_target = m_address;
    m_failureReason.clear();
    if (parseCodeInvitation(m_address)) {
        openByCode();
        return;
    }
    if (m_address.trimmed().isEmpty()) {
        failConnecting(TConnectFailure::NoAddress, QStringLiteral("No address specified"));
        return;
    }
    const std::optional<THostAndPort> where = parseHostAndPort(m_address, m_port);
    if (!where) {
        failConnecting(TConnectFailure::BadAddress,
                       asynchronousSocketErrorText(socketErrorNumber(QAbstractSocket::SocketAddressNotAvailableError)));
        return;
    }
    m_target = joinHostAndPort(where->host, where->port);
    m_connectTimer.start(m_connectTimeoutMs);
    // An address is taken as it is; anything else is a name, looked up by Qt without blocking.
    const QHostAddress literal(where->host);
    if (!literal.isNull())
        m_socket->connectToHost(literal, where->port);
    else
        m_socket->connectToHost(where->host, where->port);
}

void TClientSocket::failConnecting(TConnectFailure failure, const QString& report)
{
    m_connectTimer.stop();
    if (m_connectErrors == TConnectErrors::Report)
        reportConnectionError(report, this);
    // Told after the running handler, like the report: the one that opened finishes first.
    QMetaObject::invokeMethod(this, [this, failure] { emit connectFailed(failure); }, Qt::QueuedConnection);
}

void TClientSocket::close()
{
    m_connectTimer.stop();
    m_codeJoin.reset();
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

bool TClientSocket::isConnecting() const
{
    if (m_codeJoin)
        return true;
    const QAbstractSocket::SocketState state = m_socket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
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
        reportConnectionError(windowsSocketErrorText(m_socket->errorString(), socketErrorNumber(error),
                                                     QLatin1StringView("send")),
                              this);
        m_socket->abort();
        return;
    }
    m_socket->flush();
}

void TClientSocket::onError(QAbstractSocket::SocketError error)
{
    if (!m_connected && m_connectTimer.isActive()) {
        failConnecting(failureOf(error), asynchronousSocketErrorText(socketErrorNumber(error)));
        return;
    }
    if (error != QAbstractSocket::RemoteHostClosedError)
        reportConnectionError(asynchronousSocketErrorText(socketErrorNumber(error)), this);
    if (!m_connected)
        return;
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
