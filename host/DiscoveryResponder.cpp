#include "host/DiscoveryResponder.h"

#include "host/Host.h"

#include <algorithm>
#include <random>

namespace krachberg {

namespace {

// The sender as the limiter counts it, its address and port: an IPv4 sender the same
// whichever socket it came to.
QByteArray senderKey(const QHostAddress& address, quint16 port)
{
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    QByteArray key(reinterpret_cast<const char*>(bytes.c), sizeof bytes.c);
    key.append(static_cast<char>(port >> 8)).append(static_cast<char>(port & 0xff));
    return key;
}

std::uint32_t randomHostId()
{
    std::uint32_t id = 0;
    // 0 means "no id" to a reader.
    while (id == 0)
        id = std::random_device{}();
    return id;
}

} // namespace

TGameAnnouncement announcementOf(const THost& host, const QString& name, std::uint16_t watchPort)
{
    TGameAnnouncement game;
    game.port = host.port();
    game.name = name;
    game.gameMode = host.spiel().GameMode;
    // Beyond the ten, a returning player's connection may be registered for a moment.
    game.players = std::min(host.clients().Count, ClientCapacity);
    game.free = ClientCapacity - game.players;
    game.running = host.gameRunning();
    game.watchPort = watchPort;
    return game;
}

TDiscoveryResponder::TDiscoveryResponder(TStatus status) : m_status(std::move(status)), m_hostId(randomHostId())
{
    m_clock.start();
    QObject::connect(&m_socket, &TDiscoverySocket::received, &m_socket,
                     [this](const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort) {
                         const std::optional<QByteArray> reply = answer(datagram, senderKey(sender, senderPort), m_clock.elapsed());
                         if (reply)
                             m_socket.send(*reply, sender, senderPort);
                     });
}

bool TDiscoveryResponder::start(const QHostAddress& address, quint16 port, QString* why)
{
    return m_socket.bind(address, port, why);
}

std::optional<QByteArray> TDiscoveryResponder::answer(QByteArrayView datagram, const QByteArray& sender,
                                                      std::int64_t nowMs)
{
    TGameAnnouncement game = m_status();
    game.hostId = m_hostId;
    std::optional<QByteArray> reply = answerTo(datagram, game);
    // The order matters: `||` skips the limiter when there is no reply, so a datagram that gets no
    // answer uses up nothing of the sender's allowance.
    if (!reply || !m_limiter.allow(sender, nowMs))
        return std::nullopt;
    return reply;
}

} // namespace krachberg
