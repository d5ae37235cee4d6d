/*
 * Sends discovery queries and collects the answers that arrive on the same socket. After open()
 * has bound it, query() sends, take() runs for each datagram received, and forgetSilent() prunes
 * by the clock that stamped the answers.
 */
#include "toolkit/GameSearch.h"

#include "protocol/Discovery.h"
#include "toolkit/ServerSocket.h"

namespace krachberg {

TGameSearch::TGameSearch(QObject* parent) : QObject(parent)
{
    // Started here because elapsed() means nothing before start().
    m_clock.start();
    connect(&m_socket, &TDiscoverySocket::received, this,
            [this](const QByteArray& datagram, const QHostAddress& sender, quint16) { take(datagram, sender); });
}

bool TGameSearch::open(const QHostAddress& address, QString* why)
{
    return m_socket.bind(address, 0, why);
}

void TGameSearch::query(const QList<QHostAddress>& targets, quint16 discoveryPort)
{
    const QByteArray query = discoveryQuery();
    for (const QHostAddress& target : targets)
        m_socket.send(query, target, discoveryPort);
}

void TGameSearch::forgetSilent(std::int64_t lifetimeMs)
{
    m_found.forgetSilent(m_clock.elapsed(), lifetimeMs);
}

void TGameSearch::take(const QByteArray& datagram, const QHostAddress& sender)
{
    // Datagrams that do not parse as an answer are dropped without a signal.
    const std::optional<TGameAnnouncement> game = parseDiscoveryAnswer(datagram);
    if (!game)
        return;
    const QString address = peerAddressText(sender);
    const bool ipv4 = !dottedIPv4(sender).isEmpty();
    m_found.take(address, ipv4, *game, m_clock.elapsed());
    emit answered();
}

} // namespace krachberg
