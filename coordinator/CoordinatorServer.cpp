/*
 * Runs the network side of the coordinator on Linux: sockets are accepted, read and written here,
 * while decisions about lines, codes and tickets come from TCoordinator. Epoll events and timers
 * lead to a call on the rules, and carryOut turns the returned output into sends, closes,
 * connect-backs and relays, which may call the rules again. All sockets share m_peers, keyed by
 * ids that are never reused, so a late event or queue entry for a closed socket finds nothing.
 * Calls can erase peers along the way, so code looks a peer up again by id instead of keeping a
 * reference.
 */
#include "coordinator/CoordinatorServer.h"

#include "toolkit/KeepAlive.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace krachberg {

namespace {

// What one read takes from a connection: a few lines, or a relay's share.
constexpr int ReadChunkBytes = 4096;
// Events taken from the epoll set in one go; more wait for the next round of the loop.
constexpr int EventBurst = 256;
// Connections accepted in one go, so that a flood of them does not hold up the rest.
constexpr int AcceptBurst = 64;
// How often idle relay pairs are looked for; they are closed at most this late.
constexpr int IdleSweepMs = 60000;
// A relay side held back by its byte budget is tried again this much later.
constexpr int BudgetRetryMs = 20;
// What a line connection may have unsent before it is dropped: the longest list and some.
constexpr qsizetype MaxUnsentLineBytes = (MaxListedGames + 2) * MaxCoordinationLineBytes;

// Draws from the operating system's generator instead of a seeded sequence, so a value handed out
// by the rules gives no hint of the next one.
std::uint64_t systemRandom()
{
    return QRandomGenerator::system()->generate64();
}

// Fills out and size for socket calls, with port and IPv4 address in network byte order.
// QHostAddress::Any is neither IPv4 nor IPv6 for Qt, so it skips the IPv4 branch and becomes the
// IPv6 wildcard, which listen opens for both families.
bool toSockaddr(const QHostAddress& address, quint16 port, sockaddr_storage& out, socklen_t& size)
{
    std::memset(&out, 0, sizeof out);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof *in;
        return true;
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address == QHostAddress(QHostAddress::Any) ? QHostAddress(QHostAddress::AnyIPv6).toIPv6Address()
                                                                       : address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, 16);
    size = sizeof *in6;
    return true;
}

// Turns off Nagle's algorithm, so that short lines and small relayed pieces leave at once instead
// of waiting for an acknowledgement of earlier data.
void makeQuick(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

QString coordinatorAddressText(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    QHostAddress plain = address;
    // The scope names a local interface and is no part of the peer's address: "fe80::1%eth0"
    // becomes "fe80::1".
    plain.setScopeId(QString());
    return plain.toString();
}

TCoordinatorServer::TCoordinatorServer(QObject* parent) : QObject(parent), m_rules(systemRandom)
{
    // now() reads this clock, so it must run before a timer or socket can call the rules. It
    // counts milliseconds from here and does not follow changes of the system's date.
    m_clock.start();
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    // An epoll descriptor is itself readable while events wait in its set, so this single notifier
    // stands for all the sockets.
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TCoordinatorServer::events);
    // Single shot, because carryOut sets the next wake-up anew from what the rules return.
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, [this] { carryOut(m_rules.timePassed(now())); });
    m_idleSweep.setInterval(IdleSweepMs);
    connect(&m_idleSweep, &QTimer::timeout, this, &TCoordinatorServer::sweepIdleRelays);
    m_idleSweep.start();
    m_budgetRetry.setSingleShot(true);
    connect(&m_budgetRetry, &QTimer::timeout, this, &TCoordinatorServer::resumeBudgets);
    m_closingExpiry.setSingleShot(true);
    connect(&m_closingExpiry, &QTimer::timeout, this, &TCoordinatorServer::closeLingering);
    m_connectBackExpiry.setSingleShot(true);
    connect(&m_connectBackExpiry, &QTimer::timeout, this, &TCoordinatorServer::expireConnectBacks);
}

TCoordinatorServer::~TCoordinatorServer()
{
    // The notifier goes first, while the descriptor it watches is still open. TPeer does not own
    // its fd, so the sockets are closed by hand; the rules are not told.
    m_notifier.reset();
    for (const TPeer& peer : std::as_const(m_peers))
        ::close(peer.fd);
    ::close(m_epoll);
}

// Opens the listening socket and enters it in m_peers like any other peer. On failure it returns
// false with the system's reason in m_error, and no peer is left behind.
bool TCoordinatorServer::listen(const QHostAddress& address, quint16 port)
{
    sockaddr_storage where = {};
    socklen_t size = 0;
    toSockaddr(address, port, where, size);
    int fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Falls back only for the wildcard: a specific IPv6 address that cannot be opened is an error,
    // not a reason to listen somewhere else.
    if (fd < 0 && where.ss_family == AF_INET6 && address == QHostAddress(QHostAddress::Any)) {
        // A system without IPv6: IPv4 alone.
        toSockaddr(QHostAddress(QHostAddress::AnyIPv4), port, where, size);
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int one = 1;
    const int zero = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Switched off explicitly because the system's default can differ; with it on, the IPv6
    // wildcard would not take IPv4 connections.
    if (where.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), size) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Asks the system for the port actually bound: with port 0 it picks a free one, and port() has
    // to report that.
    sockaddr_storage bound = {};
    socklen_t boundSize = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    m_port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                              : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    // Ids start at 1, so 0 can mean "none" in fields such as partner and m_listening.
    m_listening = ++m_lastId;
    TPeer& peer = m_peers[m_listening];
    peer.fd = fd;
    peer.role = TRole::Listening;
    peer.id = m_listening;
    watch(peer);
    return true;
}

// Brings the epoll set in line with the peer's present state, and has to be called after
// readPaused changes.
void TCoordinatorServer::watch(TPeer& peer)
{
    epoll_event event = {};
    // The event carries the id and not the descriptor, since the system soon gives a closed
    // descriptor's number to a new connection.
    event.data.u64 = peer.id;
    // A side that is not read is not told of its peer's end either: that would wake the loop
    // again and again until it reads. A hang-up or an error is always told.
    if (peer.role == TRole::ConnectBack)
        event.events = EPOLLOUT;
    else
        event.events = (peer.readPaused ? 0u : EPOLLIN | EPOLLRDHUP) | (peer.out.isEmpty() ? 0u : EPOLLOUT);
    // A descriptor not yet in the set makes MOD fail, and then it is added; callers need not know
    // which case they have.
    if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, peer.fd, &event) != 0)
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, peer.fd, &event);
}

// Handles one batch without blocking (timeout 0). The set is level-triggered: whatever is left
// unread or beyond the batch is reported again in the next round.
void TCoordinatorServer::events()
{
    epoll_event events[EventBurst];
    const int n = ::epoll_wait(m_epoll, events, EventBurst, 0);
    for (int k = 0; k < n; ++k) {
        const TCoordinatorConnection id = events[k].data.u64;
        const std::uint32_t what = events[k].events;
        // An earlier event of the same batch may have closed this peer, for instance as the other
        // side of a relay.
        auto it = m_peers.find(id);
        if (it == m_peers.end())
            continue;
        if (it->role == TRole::Listening) {
            accept();
            continue;
        }
        if (it->role == TRole::ConnectBack) {
            // A non-blocking connect reports its outcome through SO_ERROR: 0 means the port
            // answered, anything else is a refusal or another failure.
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(it->fd, SOL_SOCKET, SO_ERROR, &error, &size);
            connectBackDone(id, error == 0);
            continue;
        }
        const bool broken = (what & (EPOLLERR | EPOLLHUP)) != 0;
        // A peer on its way out is only written to. The rules are not called here, since they
        // asked for the close themselves or heard of it through relayPairEnded.
        if (it->closeWhenSent) {
            if (broken) {
                ::close(it->fd);
                m_peers.erase(it);
            } else if ((what & EPOLLOUT) != 0) {
                flush(*it);
            }
            continue;
        }
        if ((what & EPOLLOUT) != 0) {
            writable(*it);
            // Flushing can close and erase the peer, which leaves the old iterator invalid.
            it = m_peers.find(id);
            if (it == m_peers.end())
                continue;
        }
        // A broken relay side ends here and not in relayFrom, which may return before reading when
        // budget or room is used up; a hang-up is reported regardless of pausing and would then
        // wake the loop again and again.
        if (broken && it->role == TRole::Relay) {
            endRelay(id);
            continue;
        }
        if (broken || (what & (EPOLLIN | EPOLLRDHUP)) != 0)
            readable(*it);
    }
}

void TCoordinatorServer::accept()
{
    // The descriptor is copied out, because inserting new peers below can move the entries of
    // m_peers.
    const int listening = m_peers.value(m_listening).fd;
    // Stops when the queue is empty or after a full burst; connections still queued keep the
    // listening socket readable, so the next round takes them.
    for (int n = 0; n < AcceptBurst; ++n) {
        sockaddr_storage from = {};
        socklen_t size = sizeof from;
        const int fd = ::accept4(listening, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        makeQuick(fd);
        enableKeepAlive(fd);
        const TCoordinatorConnection id = ++m_lastId;
        TPeer& peer = m_peers[id];
        peer.fd = fd;
        peer.id = id;
        peer.address = coordinatorAddressText(QHostAddress(reinterpret_cast<sockaddr*>(&from)));
        watch(peer);
        carryOut(m_rules.connectionOpened(id, peer.address, now()));
    }
}

void TCoordinatorServer::readable(TPeer& peer)
{
    if (peer.role == TRole::Relay) {
        relayFrom(peer);
        return;
    }
    char buffer[ReadChunkBytes];
    const ssize_t n = ::read(peer.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    const TCoordinatorConnection id = peer.id;
    // 0 is the peer's orderly end, a negative value a broken connection. Either way the peer went
    // by itself, so the rules are told.
    if (n <= 0) {
        closePeer(id, true);
        return;
    }
    // The chunk goes on as it came, and may hold several lines or end in the middle of one.
    carryOut(m_rules.bytesRead(id, QByteArrayView(buffer, n), now()));
}

// Copies at most one chunk from this side to its partner. Bytes not read stay in the system's
// receive buffer, so TCP slows the sender down and nothing is lost.
void TCoordinatorServer::relayFrom(TPeer& from)
{
    const auto partner = m_peers.find(from.partner);
    if (partner == m_peers.end()) {
        endRelay(from.id);
        return;
    }
    const std::int64_t t = now();
    const qsizetype room = RelayBufferBytes - partner->out.size();
    // The smallest of three limits counts: with 10000 bytes of budget and 1500 bytes of room in
    // the partner's buffer, 1500 are read.
    const std::int64_t allowed = std::min<std::int64_t>({from.budget->available(t), room, ReadChunkBytes});
    if (allowed <= 0) {
        // Held back: by the budget until it refills, by the partner until it has sent.
        from.readPaused = true;
        watch(from);
        // With room left, the budget was the limit and the retry timer must resume this side.
        // Without room it is not listed, and resuming is left to flush on the partner.
        if (room > 0) {
            m_budgetPaused.append(from.id);
            if (!m_budgetRetry.isActive())
                m_budgetRetry.start(BudgetRetryMs);
        }
        return;
    }
    char buffer[ReadChunkBytes];
    const ssize_t n = ::read(from.fd, buffer, static_cast<size_t>(allowed));
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        endRelay(from.id);
        return;
    }
    // Only what was really read is charged, which can be less than allowed.
    from.budget->spend(n);
    from.lastActivityMs = t;
    // Both sides are marked, so traffic in one direction keeps the whole pair from counting as
    // idle.
    partner->lastActivityMs = t;
    send(*partner, QByteArray(buffer, n));
}

void TCoordinatorServer::writable(TPeer& peer)
{
    flush(peer);
}

void TCoordinatorServer::send(TPeer& peer, const QByteArray& bytes)
{
    peer.out.append(bytes);
    flush(peer);
}

void TCoordinatorServer::flush(TPeer& peer)
{
    const bool hadOut = !peer.out.isEmpty();
    while (!peer.out.isEmpty()) {
        const ssize_t n = ::send(peer.fd, peer.out.constData(), static_cast<size_t>(peer.out.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        peer.out.remove(0, n);
    }
    // Checked after the attempt to send, so only bytes the system refused count. A relay side is
    // bounded in relayFrom instead, by the room it leaves.
    if (peer.role == TRole::Line && peer.out.size() > MaxUnsentLineBytes) {
        // A peer that does not read is not kept for it.
        closePeer(peer.id, true);
        return;
    }
    if (peer.out.isEmpty() && peer.closeWhenSent) {
        const TCoordinatorConnection id = peer.id;
        ::close(peer.fd);
        m_peers.remove(id);
        return;
    }
    if (hadOut != !peer.out.isEmpty() || peer.closeWhenSent)
        watch(peer);
    // A relay side whose partner waited for room reads again.
    if (peer.role == TRole::Relay && peer.out.size() < RelayBufferBytes) {
        const auto partner = m_peers.find(peer.partner);
        // A side waiting for its budget stays paused even when there is room again; resumeBudgets
        // lifts that pause.
        if (partner != m_peers.end() && partner->readPaused && !m_budgetPaused.contains(partner->id)) {
            partner->readPaused = false;
            watch(*partner);
        }
    }
}

// Carries out one answer of the rules. Sends come before closes, so that a final error line is
// already queued when its connection is closed. Each entry is looked up by id, since an earlier
// one may have removed the peer.
void TCoordinatorServer::carryOut(TCoordinatorOutput output)
{
    for (const TCoordinatorSend& s : output.sends) {
        const auto peer = m_peers.find(s.connection);
        if (peer != m_peers.end())
            send(*peer, s.bytes);
    }
    for (const TCoordinatorConnection id : output.closes)
        closePeer(id, false);
    for (const TConnectBack& what : output.connectBacks)
        connectBack(what);
    for (const TRelayPairing& pairing : output.pairs)
        startRelay(pairing);
    // The rules give a point in time, the timer wants a delay. A wake-up due at 5000 when now() is
    // 5200 gives -200, clamped to 0, so it fires at once; the upper bound of a day keeps the value
    // within an int.
    if (output.nextWakeMs)
        m_wake.start(static_cast<int>(std::clamp<std::int64_t>(*output.nextWakeMs - now(), 0, 24 * 3600 * 1000)));
    else
        m_wake.stop();
}

// With tellRules the peer went by itself and unsent bytes are dropped; without it the rules asked
// for the close and unsent bytes get a grace period. An unknown id is ignored, and a relay side
// takes its partner with it.
void TCoordinatorServer::closePeer(TCoordinatorConnection id, bool tellRules)
{
    const auto peer = m_peers.find(id);
    if (peer == m_peers.end())
        return;
    if (peer->role == TRole::Relay) {
        endRelay(id);
        return;
    }
    if (!tellRules && !peer->out.isEmpty()) {
        // The last line (an answer, an error) still goes out; the peer is not read any more,
        // and one that does not take it is closed FirstLineMs later all the same.
        lingerThenClose(*peer);
        return;
    }
    ::close(peer->fd);
    // Erased before the rules are told, so that whatever they answer no longer finds this
    // connection.
    m_peers.erase(peer);
    if (tellRules)
        carryOut(m_rules.connectionClosed(id, now()));
}

// Starts a non-blocking connect to the host's port. The outcome arrives by an epoll event, by
// expireConnectBacks or, if the system decides at once, right here.
void TCoordinatorServer::connectBack(const TConnectBack& what)
{
    sockaddr_storage where = {};
    socklen_t size = 0;
    toSockaddr(QHostAddress(what.address), what.port, where, size);
    const int fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const TCoordinatorConnection id = ++m_lastId;
    if (fd < 0) {
        carryOut(m_rules.connectBackDone(what.host, false, now()));
        return;
    }
    const int result = ::connect(fd, reinterpret_cast<sockaddr*>(&where), size);
    TPeer& peer = m_peers[id];
    peer.fd = fd;
    peer.id = id;
    peer.role = TRole::ConnectBack;
    peer.host = what.host;
    if (result == 0 || errno != EINPROGRESS) {
        connectBackDone(id, result == 0);
        return;
    }
    watch(peer);
    m_connectBacks.emplace_back(now() + ConnectBackTimeoutMs, id);
    // A running timer is left alone: it belongs to an older attempt, which gives up sooner.
    if (!m_connectBackExpiry.isActive())
        m_connectBackExpiry.start(static_cast<int>(ConnectBackTimeoutMs));
}

// An answer and the timeout can both arrive for one probe. The first erases the peer and the
// second finds none, so the rules hear one result per probe.
void TCoordinatorServer::connectBackDone(TCoordinatorConnection probe, bool answered)
{
    const auto peer = m_peers.find(probe);
    if (peer == m_peers.end())
        return;
    const TCoordinatorConnection host = peer->host;
    // Closed at once: the host sees a connection come and go, as from a port scan.
    ::close(peer->fd);
    m_peers.erase(peer);
    carryOut(m_rules.connectBackDone(host, answered, now()));
}

void TCoordinatorServer::expireConnectBacks()
{
    const std::int64_t t = now();
    while (!m_connectBacks.empty() && m_connectBacks.front().first <= t) {
        const TCoordinatorConnection probe = m_connectBacks.front().second;
        // Removed before the call, because the rules' answer may start a new connect-back and
        // append to this queue.
        m_connectBacks.pop_front();
        connectBackDone(probe, false);
    }
    if (!m_connectBacks.empty())
        m_connectBackExpiry.start(static_cast<int>(std::max<std::int64_t>(1, m_connectBacks.front().first - t)));
}

void TCoordinatorServer::startRelay(const TRelayPairing& pairing)
{
    const auto joiner = m_peers.find(pairing.joiner);
    const auto host = m_peers.find(pairing.host);
    if (joiner == m_peers.end() || host == m_peers.end()) {
        // One side left before the pairing was carried out. The rules are told that the pair is
        // over, and the side that remains is closed.
        carryOut(m_rules.relayPairEnded(pairing, now()));
        closePeer(pairing.joiner, false);
        closePeer(pairing.host, false);
        return;
    }
    const std::int64_t t = now();
    for (TPeer* side : {&*joiner, &*host}) {
        // From here on, events hands this side's bytes to relayFrom instead of the rules. Each
        // side gets a budget of its own, so the two directions do not use up each other's share.
        side->role = TRole::Relay;
        side->budget.emplace(RelayBytesPerSecond, RelayBurstBytes);
        side->lastActivityMs = t;
    }
    joiner->partner = pairing.host;
    joiner->isJoinerSide = true;
    host->partner = pairing.joiner;
    ++m_relayPairs;
    emit logLine(QStringLiteral("relay %1: %2 with %3").arg(pairing.joiner).arg(joiner->address, host->address));
}

// Ends both sides whichever one gave the cause. The role check makes a second call for the same
// pair do nothing, so the pair is counted down and reported once.
void TCoordinatorServer::endRelay(TCoordinatorConnection sideId)
{
    const auto side = m_peers.find(sideId);
    if (side == m_peers.end() || side->role != TRole::Relay)
        return;
    const TCoordinatorConnection partnerId = side->partner;
    // Restores the order of joiner and host that the rules handed over, whichever side ended
    // first.
    const TRelayPairing pairing = side->isJoinerSide ? TRelayPairing{sideId, partnerId} : TRelayPairing{partnerId, sideId};
    for (const TCoordinatorConnection id : {sideId, partnerId}) {
        const auto peer = m_peers.find(id);
        if (peer == m_peers.end())
            continue;
        // What it has not sent yet still goes where the system takes it; then it closes.
        peer->role = TRole::Line;
        peer->partner = 0;
        if (peer->out.isEmpty()) {
            ::close(peer->fd);
            m_peers.erase(peer);
        } else {
            lingerThenClose(*peer);
        }
    }
    --m_relayPairs;
    carryOut(m_rules.relayPairEnded(pairing, now()));
}

// Stops reading and gives the peer FirstLineMs to take its remaining bytes; flush closes it
// earlier once they are gone. All wait equally long, so m_closing stays sorted by time.
void TCoordinatorServer::lingerThenClose(TPeer& peer)
{
    peer.closeWhenSent = true;
    peer.readPaused = true;
    watch(peer);
    m_closing.emplace_back(now() + FirstLineMs, peer.id);
    if (!m_closingExpiry.isActive())
        m_closingExpiry.start(static_cast<int>(FirstLineMs));
}

void TCoordinatorServer::closeLingering()
{
    const std::int64_t t = now();
    while (!m_closing.empty() && m_closing.front().first <= t) {
        const auto peer = m_peers.find(m_closing.front().second);
        m_closing.pop_front();
        // Peers that took their last bytes in time are already gone, and their entries are simply
        // skipped.
        if (peer == m_peers.end() || !peer->closeWhenSent)
            continue;
        ::close(peer->fd);
        m_peers.erase(peer);
    }
    if (!m_closing.empty())
        m_closingExpiry.start(static_cast<int>(std::max<std::int64_t>(1, m_closing.front().first - t)));
}

void TCoordinatorServer::resumeBudgets()
{
    // The list is emptied first, so a side that runs out of budget again enters a new list and
    // starts the timer anew.
    const QList<TCoordinatorConnection> paused = std::exchange(m_budgetPaused, {});
    for (const TCoordinatorConnection id : paused) {
        const auto peer = m_peers.find(id);
        if (peer == m_peers.end() || peer->role != TRole::Relay)
            continue;
        peer->readPaused = false;
        watch(*peer);
    }
}

void TCoordinatorServer::sweepIdleRelays()
{
    const std::int64_t t = now();
    // Collected first and ended afterwards, because endRelay erases from m_peers and would upset
    // the iteration. Looking at joiner sides alone names each pair once, and suffices because
    // relayFrom stamps both sides.
    QList<TCoordinatorConnection> idle;
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it)
        if (it->role == TRole::Relay && it->isJoinerSide && t - it->lastActivityMs >= RelayIdleMs)
            idle.append(it.key());
    for (const TCoordinatorConnection id : idle)
        endRelay(id);
}

} // namespace krachberg
