#include "toolkit/ServerSocket.h"

#include "toolkit/ErrorReport.h"
#include "toolkit/SocketErrors.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <QTimer>

namespace krachberg {

namespace {

// A connection closed by the host waits this long for its last bytes to leave before it is
// cut off; a peer that does not read never lets them go.
constexpr int CloseGraceMs = 10000;

// The call of the listening socket that a listen error comes from, as the message box names it.
const char* FailingCall(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::AddressInUseError || error == QAbstractSocket::SocketAccessError ||
        error == QAbstractSocket::SocketAddressNotAvailableError)
        return "bind";
    if (error == QAbstractSocket::SocketResourceError ||
        error == QAbstractSocket::UnsupportedSocketOperationError)
        return "socket";
    return "listen";
}

} // namespace

TServerConnection::TServerConnection(TServerSocket* server, TConnectionId id)
    : m_server(server), m_serverKey(server), m_id(id)
{
}

bool TServerConnection::IsOpen() const
{
    return m_server && m_server->IsOpen(m_id);
}

void TServerConnection::Send(QByteArrayView message) const
{
    if (m_server)
        m_server->Send(m_id, message);
}

void TServerConnection::Close() const
{
    if (m_server)
        m_server->Close(m_id);
}

QString TServerConnection::LocalAddress() const
{
    if (!m_server)
        return {};
    return m_server->LocalAddress(m_id);
}

QString DottedIPv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    if (!ok)
        return {};
    return QHostAddress(ipv4).toString();
}

TServerSocket::TServerSocket(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TServerSocket::accept);
}

TServerSocket::~TServerSocket()
{
    Stop();
}

bool TServerSocket::Listen(const QHostAddress& address, quint16 port)
{
    if (m_server.listen(address, port)) {
        m_listenError = QAbstractSocket::UnknownSocketError;
        m_listenErrorString.clear();
        return true;
    }
    m_listenError = m_server.serverError();
    m_listenErrorString = m_server.errorString();
    return false;
}

bool TServerSocket::IsListening() const
{
    return m_server.isListening();
}

quint16 TServerSocket::Port() const
{
    return m_server.serverPort();
}

void TServerSocket::Stop()
{
    m_server.close();
    const QList<TConnectionId> ids = m_connections.keys();
    for (const TConnectionId id : ids) {
        QTcpSocket* socket = m_connections.take(id);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QString TServerSocket::ErrorString() const
{
    return m_listenErrorString;
}

QString TServerSocket::ListenErrorText() const
{
    return windowsSocketErrorText(m_listenErrorString, SocketErrorNumber(m_listenError),
                                  QLatin1StringView(FailingCall(m_listenError)));
}

TServerConnection TServerSocket::Connection(TConnectionId id)
{
    return TServerConnection(this, id);
}

bool TServerSocket::IsOpen(TConnectionId id) const
{
    return m_connections.contains(id);
}

void TServerSocket::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const TConnectionId id = ++m_lastId;
        socket->setParent(this);
        // Each message goes out on its own; Nagle would merge a welcome with what follows.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_connections.insert(id, socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, id, socket] {
            if (!m_connections.contains(id))
                return;
            const QByteArray message = socket->readAll();
            if (!message.isEmpty())
                emit ClientRead(id, message);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { connectionEnded(id); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, id](QAbstractSocket::SocketError error) { connectionError(id, error); });
        emit ClientConnect(id);
    }
}

void TServerSocket::connectionEnded(TConnectionId id)
{
    QTcpSocket* socket = m_connections.take(id);
    if (socket == nullptr)
        return;
    // Bytes that came with the end still count as the connection's last message.
    const QByteArray rest = socket->isReadable() ? socket->readAll() : QByteArray();
    socket->disconnect(this);
    socket->deleteLater();
    // This can run inside a Send whose write found the connection broken; the handler that
    // sent must finish before anybody hears of it.
    QMetaObject::invokeMethod(
        this,
        [this, id, rest] {
            if (!rest.isEmpty())
                emit ClientRead(id, rest);
            emit ClientDisconnect(id);
        },
        Qt::QueuedConnection);
}

void TServerSocket::connectionError(TConnectionId id, QAbstractSocket::SocketError error)
{
    if (!m_connections.contains(id))
        return;
    // A peer that closes or resets its end is a disconnect, not an error worth a message box.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    ReportError(asynchronousSocketErrorText(SocketErrorNumber(error)));
}

void TServerSocket::Send(TConnectionId id, QByteArrayView message)
{
    QTcpSocket* socket = m_connections.value(id);
    if (socket == nullptr || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(message.data(), message.size());
    socket->flush();
    if (socket->bytesToWrite() > SendQueueCap)
        socket->abort();
}

void TServerSocket::Close(TConnectionId id)
{
    QTcpSocket* socket = m_connections.take(id);
    if (socket == nullptr)
        return;
    socket->disconnect(this);
    socket->flush();
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(CloseGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

QString TServerSocket::LocalAddress(TConnectionId id) const
{
    const QTcpSocket* socket = m_connections.value(id);
    if (socket == nullptr)
        return {};
    return DottedIPv4(socket->localAddress());
}

} // namespace krachberg
