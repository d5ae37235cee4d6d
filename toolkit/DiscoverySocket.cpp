/*
 * Opens UDP sockets by system calls, hands them to Qt and passes on what arrives at a bounded
 * rate. bind fills m_sockets through bindOne, and from then on a socket's readyRead leads to
 * readSome, which asks takeFromBudget before each datagram and emits received. The budget is
 * shared by the sockets; once it is spent, m_resume calls readSome again for each of them.
 * lanQueryTargets stands apart and only works out addresses that a caller can give to send.
 */
#include "toolkit/DiscoverySocket.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace krachberg {

namespace {

// The link-local all-nodes group: every IPv6 machine of a link is in it.
const QHostAddress AllNodes(QStringLiteral("ff02::1"));

QString systemReason()
{
    // errno holds the reason only until a later call overwrites it, so this must come directly
    // after the failure.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool setOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// A bound, non-blocking UDP socket that shares its port; -1 with *why on failure.
int boundSocket(const QHostAddress& address, quint16 port, QString* why)
{
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = systemReason();
        return -1;
    }
    // Port sharing has to be set before bind; set afterwards, it would not help this socket to a
    // port already in use.
    bool ok = setOption(fd, SOL_SOCKET, SO_REUSEADDR, 1) && setOption(fd, SOL_SOCKET, SO_REUSEPORT, 1);
    int bound = -1;
    if (v6) {
        // Keeps the IPv6 socket to IPv6 traffic, so that an IPv4 datagram is left to the IPv4
        // socket on the same port.
        ok = ok && setOption(fd, IPPROTO_IPV6, IPV6_V6ONLY, 1);
        sockaddr_in6 where = {};
        where.sin6_family = AF_INET6;
        where.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        // These bytes are in network order already, while toIPv4Address below gives host order and
        // needs htonl.
        std::memcpy(&where.sin6_addr, bytes.c, sizeof where.sin6_addr);
        if (ok)
            bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    } else {
        // Queries go out by broadcast.
        ok = ok && setOption(fd, SOL_SOCKET, SO_BROADCAST, 1);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(address.toIPv4Address());
        if (ok)
            bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    }
    // bound is still -1 when an option failed, as bind was then skipped. The reason is taken
    // before close, which may change errno.
    if (!ok || bound != 0) {
        *why = systemReason();
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TDiscoverySocket::TDiscoverySocket(QObject* parent) : QObject(parent)
{
    // takeFromBudget measures its slices on this clock, so it has to run before the first datagram
    // is read.
    m_clock.start();
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        for (const auto& socket : m_sockets)
            readSome(socket.get());
    });
}

TDiscoverySocket::~TDiscoverySocket() = default;

bool TDiscoverySocket::bind(const QHostAddress& address, quint16 port, QString* why)
{
    // Binding again replaces the earlier sockets, even if the new attempt fails.
    close();
    QString reason;
    if (address != QHostAddress(QHostAddress::Any)) {
        bindOne(address, port, &reason);
    } else if (bindOne(QHostAddress(QHostAddress::AnyIPv4), port, &reason)) {
        // A machine without IPv6 still answers over IPv4.
        QString ignored;
        // this->port() is the port the IPv4 socket really got. If the caller passed 0 and the
        // system picked 40000, IPv6 is tried on 40000 too, not on another free port.
        bindOne(QHostAddress(QHostAddress::AnyIPv6), this->port(), &ignored);
    } else {
        bindOne(QHostAddress(QHostAddress::AnyIPv6), port, &reason);
    }
    if (!m_sockets.empty())
        return true;
    if (why)
        *why = reason;
    return false;
}

bool TDiscoverySocket::bindOne(const QHostAddress& address, quint16 port, QString* why)
{
    const int fd = boundSocket(address, port, why);
    if (fd < 0)
        return false;
    auto socket = std::make_unique<QUdpSocket>();
    // From success on, the QUdpSocket owns the descriptor and closes it; until then it has to be
    // closed here.
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        *why = socket->errorString();
        ::close(fd);
        return false;
    }
    // Bound to every IPv6 address, it hears the multicast queries of every link.
    if (address == QHostAddress(QHostAddress::AnyIPv6)) {
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
            if (interface.flags().testFlag(QNetworkInterface::CanMulticast))
                socket->joinMulticastGroup(AllNodes, interface);
    }
    QUdpSocket* raw = socket.get();
    // The connection ends when the socket is destroyed, so the captured pointer is not used after
    // close has cleared m_sockets.
    connect(raw, &QUdpSocket::readyRead, this, [this, raw] { readSome(raw); });
    m_sockets.push_back(std::move(socket));
    return true;
}

void TDiscoverySocket::close()
{
    // Only the timer and the sockets go. The slice's count stays, so binding again does not bring
    // a fresh budget.
    m_resume.stop();
    m_sockets.clear();
}

quint16 TDiscoverySocket::port() const
{
    // With two sockets the front one is IPv4, since bind adds it first.
    return m_sockets.empty() ? 0 : m_sockets.front()->localPort();
}

void TDiscoverySocket::send(const QByteArray& datagram, const QHostAddress& address, quint16 port)
{
    const bool v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    for (const auto& socket : m_sockets) {
        // Comparing "is IPv4" on both sides picks the socket of the target's family; the first
        // match sends and ends the loop.
        if ((socket->localAddress().protocol() == QAbstractSocket::IPv4Protocol) != v4)
            continue;
        // A target that cannot be reached at the moment (an interface going down) is no
        // failure of the others.
        socket->writeDatagram(datagram, address, port);
        return;
    }
}

bool TDiscoverySocket::takeFromBudget()
{
    const qint64 nowMs = m_clock.elapsed();
    // A slice starts with the first request after the previous one has run out, not on a fixed
    // grid. If it began at 1000 ms and its 200 datagrams are gone by 1030, the timer is set to 70
    // ms.
    if (nowMs - m_sliceStartMs >= SliceMs) {
        m_sliceStartMs = nowMs;
        m_sliceCount = 0;
    }
    if (m_sliceCount >= MaxDatagramsPerSlice) {
        // The other socket may find the budget spent as well; a timer already running is left to
        // its time.
        if (!m_resume.isActive())
            m_resume.start(static_cast<int>(std::max<qint64>(1, m_sliceStartMs + SliceMs - nowMs)));
        return false;
    }
    ++m_sliceCount;
    return true;
}

void TDiscoverySocket::readSome(QUdpSocket* socket)
{
    // Reading one datagram asks the system to wake this socket again while more wait, so the
    // rest of a burst comes on the next turn of the event loop.
    for (int k = 0; k < MaxDatagramsPerWakeUp && socket->hasPendingDatagrams(); ++k) {
        // Asked before reading, so that a datagram refused now stays in the system's buffer.
        if (!takeFromBudget())
            return;
        const QNetworkDatagram datagram = socket->receiveDatagram(MaxDatagramBytes);
        if (!datagram.isValid())
            return;
        emit received(datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
    }
}

QList<QHostAddress> lanQueryTargets()
{
    QList<QHostAddress> targets;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // Collected over all the addresses, so an interface with several IPv6 addresses gets the
        // group once.
        bool hasIPv6 = false;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv6Protocol)
                hasIPv6 = true;
            // Two addresses in one subnet share a broadcast address, which is listed once so that
            // a query is not sent there twice.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && flags.testFlag(QNetworkInterface::CanBroadcast) &&
                !entry.broadcast().isNull() && !targets.contains(entry.broadcast()))
                targets.append(entry.broadcast());
        }
        if (hasIPv6 && flags.testFlag(QNetworkInterface::CanMulticast)) {
            QHostAddress group = AllNodes;
            // ff02::1 exists on every link, so the scope is needed to say which interface the
            // query leaves by.
            group.setScopeId(interface.name());
            targets.append(group);
        }
    }
    return targets;
}

} // namespace krachberg
