/*
 * Accepts spectator connections and copies to them what the host sends to all players. The room
 * decides who may enter, what a newcomer gets first and how much may wait for one socket, while
 * this code does the socket work. accept stores an admitted socket in m_sockets under the id the
 * room knows it by, and sentToAll then writes to the stored sockets. An id therefore has to leave
 * m_sockets and m_room together, which stop, drop and gone each do.
 */
#include "host/Spectators.h"

#include "host/Session.h"
#include "protocol/Messages.h"
#include "toolkit/KeepAlive.h"

#include <QTcpSocket>

#include <vector>

#include <sys/socket.h>

namespace krachberg {

namespace {

QByteArray addressKey(const QHostAddress& address)
{
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(bytes.c), sizeof bytes.c);
}

QString shown(const QHostAddress& address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

} // namespace

std::optional<quint16> spectatorPort(std::optional<std::uint16_t> watchPort, std::uint16_t gamePort)
{
    if (watchPort)
        return *watchPort == 0 ? std::nullopt : std::optional<quint16>(*watchPort);
    if (gamePort == 0)
        return quint16{0};
    // 65535 + 1 would wrap to 0 in the cast, and 0 asks the system for a port.
    if (gamePort == 65535)
        return std::nullopt;
    return static_cast<quint16>(gamePort + 1);
}

QByteArray currentStateMessage(const TSession& session)
{
    return stateMessage(THostCode::WaitForPlayers, session.spiel());
}

TSpectatorServer::TSpectatorServer(TSpectatorLimits limits) : m_room(limits)
{
    m_clock.start();
    // m_server is the receiver of the socket signals too, so one disconnect naming it cuts a
    // socket's handlers together.
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
}

TSpectatorServer::~TSpectatorServer()
{
    // The handlers capture this, so they are cut before the members they use are destroyed.
    stop();
}

bool TSpectatorServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void TSpectatorServer::stop()
{
    m_server.close();
    const auto sockets = m_sockets;
    for (const auto& [id, socket] : sockets) {
        // abort() emits disconnected at once; with the handlers cut first, gone() does not run in
        // the middle of this loop.
        QObject::disconnect(socket, nullptr, &m_server, nullptr);
        socket->abort();
        socket->deleteLater();
        m_room.leave(id);
    }
    m_sockets.clear();
}

void TSpectatorServer::accept()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied
    // until it yields null.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Only a handshake is read, ever: the buffer past it is never filled.
        socket->setReadBufferSize(m_room.limits().handshakeBytes + 1);
        const QHostAddress peer = socket->peerAddress();
        // A peer on this machine may come by loopback or by the machine's own network address,
        // where both ends are equal. The conversion lets a mapped IPv4 address match its plain
        // form.
        const bool exempt = peer.isLoopback() || peer.isEqual(socket->localAddress(), QHostAddress::ConvertV4MappedToIPv4);
        const std::uint64_t id = m_nextId++;
        const TSpectatorAdmission admission = m_room.admit(id, addressKey(peer), exempt);
        if (admission != TSpectatorAdmission::Admitted) {
            refuse(socket, admission);
            log(QStringLiteral("spectator from %1 refused: %2")
                    .arg(shown(peer), admission == TSpectatorAdmission::Full ? QStringLiteral("no place free")
                                                                              : QStringLiteral("too many from that address")));
            continue;
        }
        m_sockets[id] = socket;
        // A shot is seen as it happens; a spectator whose machine vanished frees its place
        // within TCP's time-out like a player's (toolkit/KeepAlive.h).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        enableKeepAlive(socket->socketDescriptor());
        QObject::connect(socket, &QTcpSocket::readyRead, &m_server, [this, id, socket] {
            const QByteArray bytes = socket->readAll();
            if (!m_room.takeRead(id, bytes.size()))
                drop(id, QStringLiteral("sent more than a greeting"));
        });
        QObject::connect(socket, &QTcpSocket::disconnected, &m_server, [this, id] { gone(id); });
        // The catch-up is written before control returns to the event loop, so it precedes
        // whatever sentToAll writes to this socket later.
        socket->write(m_room.catchUp(m_state ? m_state() : QByteArray()));
        log(QStringLiteral("spectator %1 from %2 watches (%3 in all)").arg(id).arg(shown(peer)).arg(m_room.count()));
        if (m_countChanged)
            m_countChanged(m_room.count());
    }
}

void TSpectatorServer::refuse(QTcpSocket* socket, TSpectatorAdmission why)
{
    // A refused socket never enters m_sockets, so it has to delete itself. disconnectFromHost()
    // first lets the refusal go out, and may emit disconnected at once, hence the connection is
    // made beforehand.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(m_room.refusal(why));
    socket->disconnectFromHost();
}

void TSpectatorServer::drop(std::uint64_t id, const QString& why)
{
    const auto it = m_sockets.find(id);
    if (it == m_sockets.end())
        return;
    QTcpSocket* socket = it->second;
    QObject::disconnect(socket, nullptr, &m_server, nullptr);
    m_sockets.erase(it);
    m_room.leave(id);
    // What the system still holds for it goes too: a reset, not a close that waits until a
    // spectator who takes nothing has taken it all.
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    // After abort() the socket has no descriptor, so the linger option has to be set before it.
    socket->abort();
    // drop() can run inside this socket's own readyRead handler, so deletion waits for the event
    // loop.
    socket->deleteLater();
    log(QStringLiteral("spectator %1 closed: %2 (%3 in all)").arg(id).arg(why).arg(m_room.count()));
    if (m_countChanged)
        m_countChanged(m_room.count());
}

void TSpectatorServer::gone(std::uint64_t id)
{
    const auto it = m_sockets.find(id);
    if (it == m_sockets.end())
        return;
    QTcpSocket* socket = it->second;
    QObject::disconnect(socket, nullptr, &m_server, nullptr);
    m_sockets.erase(it);
    m_room.leave(id);
    socket->deleteLater();
    log(QStringLiteral("spectator %1 left (%2 in all)").arg(id).arg(m_room.count()));
    if (m_countChanged)
        m_countChanged(m_room.count());
}

void TSpectatorServer::gameStarted(std::int64_t)
{
    m_room.gameStarted();
}

void TSpectatorServer::sentToAll(std::int64_t nowMs, QByteArrayView message)
{
    // The room is told of the message even when nobody watches; only the writing is skipped then.
    const QByteArray entry = m_room.sentToAll(nowMs, message);
    if (entry.isEmpty() || m_sockets.empty())
        return;
    // drop() erases from m_sockets and would invalidate the loop's iterator, so slow ids are
    // collected first.
    std::vector<std::uint64_t> slow;
    for (const auto& [id, socket] : m_sockets) {
        // The cap is checked against the queue as it would become: with 900 bytes waiting and an
        // entry of 200, the room is asked about 1100. A refused entry is not written even in part.
        if (!m_room.mayQueue(socket->bytesToWrite() + entry.size()))
            slow.push_back(id);
        else
            socket->write(entry);
    }
    for (const std::uint64_t id : slow)
        drop(id, QStringLiteral("too slow, over its send cap"));
}

void TSpectatorServer::gameEnded(std::int64_t)
{
    m_room.gameEnded();
}

void TSpectatorServer::log(const QString& line)
{
    if (!m_log)
        return;
    for (const QString& out : m_room.logLine(line, m_clock.elapsed()))
        m_log(out);
}

} // namespace krachberg
