#include "toolkit/ServerSocket.h"

#include "toolkit/ErrorReport.h"
#include "toolkit/KeepAlive.h"
#include "toolkit/SendQueue.h"
#include "toolkit/SocketErrors.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace krachberg {

namespace {

// A connection closed by the host waits this long for its last bytes to leave before it is
// cut off; a peer that does not read never lets them go.
constexpr int CloseGraceMs = 10000;
// Connections taken from the backlog in one go; the rest wait for the next notification, so
// that a flood of connections does not hold up the other events.
constexpr int AcceptBurst = 64;

// The call of the listening socket that a listen error comes from, as the message box names it.
const char* failingCall(QAbstractSocket::SocketError error)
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

TServerSocket::TServerSocket(QObject* parent) : QObject(parent)
{
    m_acceptRetry.setSingleShot(true);
    connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_acceptNotifier)
            m_acceptNotifier->setEnabled(true);
    });
    m_acknowledgedPoll.setInterval(AcknowledgedPollMs);
    connect(&m_acknowledgedPoll, &QTimer::timeout, this, &TServerSocket::pollAcknowledged);
}

TServerSocket::~TServerSocket()
{
    stop();
}

bool TServerSocket::listen(const QHostAddress& address, quint16 port)
{
    if (m_server.listen(address, port)) {
        m_listenError = QAbstractSocket::UnknownSocketError;
        m_listenErrorString.clear();
        // QTcpServer keeps the first error its socket ever had, which is the "try again" that
        // ends each round of accepting; a later failure for want of descriptors then goes
        // unreported, and it tries again at once, for ever. This socket accepts on its own.
        m_server.pauseAccepting();
        m_acceptNotifier = std::make_unique<QSocketNotifier>(m_server.socketDescriptor(), QSocketNotifier::Read);
        connect(m_acceptNotifier.get(), &QSocketNotifier::activated, this, &TServerSocket::accept);
        return true;
    }
    m_listenError = m_server.serverError();
    m_listenErrorString = m_server.errorString();
    return false;
}

bool TServerSocket::isListening() const
{
    return m_server.isListening();
}

quint16 TServerSocket::port() const
{
    return m_server.serverPort();
}

void TServerSocket::stop()
{
    m_acceptRetry.stop();
    m_acknowledgedPoll.stop();
    m_watched.clear();
    m_acceptNotifier.reset();
    m_server.close();
    const QList<TConnectionId> ids = m_connections.keys();
    for (const TConnectionId id : ids) {
        QTcpSocket* socket = m_connections.take(id);
        m_relayedPeers.remove(id);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QString TServerSocket::errorString() const
{
    return m_listenErrorString;
}

QString TServerSocket::listenErrorText() const
{
    return windowsSocketErrorText(m_listenErrorString, socketErrorNumber(m_listenError),
                                  QLatin1StringView(failingCall(m_listenError)));
}

TServerConnection TServerSocket::connection(TConnectionId id)
{
    return TServerConnection(this, id);
}

bool TServerSocket::isOpen(TConnectionId id) const
{
    return m_connections.contains(id);
}

void TServerSocket::accept()
{
    if (!m_acceptNotifier)
        return;
    const int listening = static_cast<int>(m_server.socketDescriptor());
    for (int n = 0; n < AcceptBurst; ++n) {
        const int descriptor = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            // A connection that its peer gave up before it was taken is no failure.
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue;
            if (error != EAGAIN && error != EWOULDBLOCK)
                pauseAccepting(error);
            return;
        }
        m_acceptFailing = false;
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete socket;
            continue;
        }
        adopt(socket);
    }
}

// Out of descriptors, say: the backlog keeps the listening socket readable, so it waits
// before it tries again rather than trying at once, for ever. The connections it has stay.
void TServerSocket::pauseAccepting(int error)
{
    if (!m_acceptFailing) {
        m_acceptFailing = true;
        emit acceptFailed(QString::fromLocal8Bit(std::strerror(error)));
    }
    m_acceptNotifier->setEnabled(false);
    m_acceptRetry.start(AcceptRetryMs);
}

TConnectionId TServerSocket::adoptConnected(QTcpSocket* socket, const QHostAddress& player)
{
    socket->disconnect();
    socket->setParent(this);
    const TConnectionId id = adopt(socket, true);
    m_relayedPeers.insert(id, player);
    // Bytes that came before the socket was handed over are read as soon as it is announced.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, [socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
    return id;
}

TConnectionId TServerSocket::adopt(QTcpSocket* socket, bool announceLater)
{
    const TConnectionId id = ++m_lastId;
    // Each message goes out on its own; Nagle would merge a welcome with what follows.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setReadBufferSize(ReadBufferCap);
    // The connection works without it; only a vanished peer would then go unnoticed.
    enableKeepAlive(socket->socketDescriptor());
    m_connections.insert(id, socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, id, socket] {
        if (!m_connections.contains(id))
            return;
        const QByteArray message = socket->readAll();
        if (!message.isEmpty())
            emit clientRead(id, message);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { connectionEnded(id); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, id](QAbstractSocket::SocketError error) { connectionError(id, error); });
    if (!announceLater) {
        emit clientConnect(id);
        return id;
    }
    // No event from inside a call of this class.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (m_connections.contains(id))
                emit clientConnect(id);
        },
        Qt::QueuedConnection);
    return id;
}

void TServerSocket::connectionEnded(TConnectionId id)
{
    QTcpSocket* socket = m_connections.take(id);
    m_relayedPeers.remove(id);
    if (socket == nullptr)
        return;
    // Bytes that came with the end still count as the connection's last message.
    const QByteArray rest = socket->isReadable() ? socket->readAll() : QByteArray();
    socket->disconnect(this);
    socket->deleteLater();
    // This can run inside a send whose write found the connection broken; the handler that
    // sent must finish before anybody hears of it.
    QMetaObject::invokeMethod(
        this,
        [this, id, rest] {
            if (!rest.isEmpty())
                emit clientRead(id, rest);
            emit clientDisconnect(id);
        },
        Qt::QueuedConnection);
}

void TServerSocket::connectionError(TConnectionId id, QAbstractSocket::SocketError error)
{
    if (!m_connections.contains(id))
        return;
    // A peer that closes or resets its end is a disconnect, not an error worth a message box;
    // so is one that keep-alive or unacknowledged data found gone.
    if (error != QAbstractSocket::RemoteHostClosedError && error != QAbstractSocket::SocketTimeoutError)
        reportError(asynchronousSocketErrorText(socketErrorNumber(error)));
    // A broken connection is over whether or not the socket says so itself.
    QTcpSocket* socket = m_connections.value(id);
    if (socket->state() == QAbstractSocket::UnconnectedState)
        connectionEnded(id);
}

void TServerSocket::send(TConnectionId id, QByteArrayView message)
{
    QTcpSocket* socket = m_connections.value(id);
    if (socket == nullptr || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(message.data(), message.size());
    socket->flush();
    if (socket->bytesToWrite() > SendQueueCap)
        socket->abort();
}

void TServerSocket::close(TConnectionId id)
{
    QTcpSocket* socket = m_connections.take(id);
    m_relayedPeers.remove(id);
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

qint64 TServerSocket::unacknowledged(TConnectionId id) const
{
    const QTcpSocket* socket = m_connections.value(id);
    if (socket == nullptr)
        return -1;
    const qint64 queued = unacknowledgedBytes(socket->socketDescriptor());
    if (queued < 0)
        return -1;
    return socket->bytesToWrite() + queued;
}

void TServerSocket::watchAcknowledged(TConnectionId id)
{
    if (!m_connections.contains(id) || m_watched.contains(id))
        return;
    m_watched.append(id);
    if (!m_acknowledgedPoll.isActive())
        m_acknowledgedPoll.start();
}

// Each connection is told once, in the order it was watched; a handler of one may close
// others, which are then no longer told.
void TServerSocket::pollAcknowledged()
{
    const QList<TConnectionId> watched = m_watched;
    for (const TConnectionId id : watched) {
        if (!m_watched.contains(id))
            continue;
        if (!m_connections.contains(id)) {
            m_watched.removeOne(id);
            continue;
        }
        if (unacknowledged(id) > 0)
            continue;
        m_watched.removeOne(id);
        emit acknowledged(id);
    }
    if (m_watched.isEmpty())
        m_acknowledgedPoll.stop();
}

qintptr TServerSocket::descriptor(TConnectionId id) const
{
    const QTcpSocket* socket = m_connections.value(id);
    return socket == nullptr ? -1 : socket->socketDescriptor();
}

QString TServerSocket::peerAddress(TConnectionId id) const
{
    const QTcpSocket* socket = m_connections.value(id);
    if (socket == nullptr)
        return {};
    const auto relayed = m_relayedPeers.constFind(id);
    return peerAddressText(relayed != m_relayedPeers.cend() ? *relayed : socket->peerAddress());
}

QString TServerSocket::localAddress(TConnectionId id) const
{
    const QTcpSocket* socket = m_connections.value(id);
    if (socket == nullptr)
        return {};
    return peerAddressText(socket->localAddress());
}

} // namespace krachberg
