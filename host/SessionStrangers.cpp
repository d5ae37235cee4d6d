// The session's rules for strangers: how many connections one address may hold and how fast
// it may make them, the back-off after a close for a limit, places held without playing, the
// chat line's name put there by the host, and the names nobody may take from another.
#include "host/Session.h"

#include "protocol/HostMessageFramer.h"
#include "protocol/RejoinToken.h"
#include "protocol/Wire.h"

#include <algorithm>
#include <vector>

namespace krachberg {

namespace {

bool isLoopback(const QString& address)
{
    return address.startsWith(QLatin1String("127.")) || address == QLatin1String("::1");
}

const QString TooManyConnectionsLine =
    QStringLiteral("Zu viele Verbindungen von Ihrer Adresse. Versuchen Sie es später noch einmal.");

QString idleHolderNotice()
{
    static_assert(IdleHolderMs % 60000 == 0, "the line says whole minutes");
    return QStringLiteral("Sie haben %1 Minuten lang nicht gespielt, während alle Plätze besetzt waren; Ihr Platz ist jetzt für andere frei.")
        .arg(IdleHolderMs / 60000);
}

} // namespace

void TSession::setMaxPerAddress(std::int32_t connections)
{
    m_maxPerAddress = std::max(1, connections);
}

bool TSession::isOwnMachine(const QString& localAddress, const QString& peerAddress) const
{
    return peerAddress.isEmpty() || isLoopback(peerAddress) || peerAddress == localAddress ||
           m_ownAddresses.contains(peerAddress);
}

bool TSession::admitted(TConnectionId connection, const QString& localAddress, const QString& peerAddress)
{
    // A connection whose address the adapter did not give is its own business.
    if (peerAddress.isEmpty())
        return true;
    const bool own = isOwnMachine(localAddress, peerAddress);
    // The oldest quiet addresses go first: what is forgotten is a rate a while back.
    while (std::ssize(m_addresses) >= MaxAddressRecords) {
        auto oldest = m_addresses.begin();
        for (auto a = m_addresses.begin(); a != m_addresses.end(); ++a)
            if (a->second.lastSeen < oldest->second.lastSeen)
                oldest = a;
        m_addresses.erase(oldest);
    }
    // The host's own machine is held to its connection rate alone, and is never barred.
    if (own) {
        if (m_ownMachineConnections.take(m_now) == TRateVerdict::Pass)
            return true;
        log(QStringLiteral("connection from %1 turned away: over %2 connections a second from this machine")
                .arg(peerAddress)
                .arg(OwnMachineConnectionRate.perSecond));
        send(connection, hostLine(TooManyConnectionsLine));
        m_out.closes.push_back(connection);
        return false;
    }
    TAddressRecord& record = m_addresses[peerAddress];
    record.lastSeen = m_now;
    if (record.backOffMs > 0 && m_now >= record.barredUntil + record.backOffMs)
        record.backOffMs = 0;
    std::int32_t open = 0;
    for (const auto& [id, peer] : m_peers)
        if (peer.address == peerAddress && !peer.ownMachine && m_clients.SocketOf(id) != 0)
            ++open;
    QString why;
    QString line;
    if (m_now < record.barredUntil) {
        why = QStringLiteral("backing off for %1 s more").arg((record.barredUntil - m_now + 999) / 1000);
        line = TooManyConnectionsLine;
    } else if (open >= m_maxPerAddress) {
        why = QStringLiteral("%1 connections from there already").arg(open);
        line = QStringLiteral("Von Ihrer Adresse sind schon %1 Verbindungen im Spiel.").arg(open);
    } else if (const TRateVerdict verdict = record.connections.take(m_now); verdict != TRateVerdict::Pass) {
        why = QStringLiteral("over %1 connections a second").arg(ConnectionRate.perSecond);
        line = TooManyConnectionsLine;
        if (verdict == TRateVerdict::Close) {
            record.backOffMs = record.backOffMs == 0 ? FirstBackOffMs : std::min(2 * record.backOffMs, LongestBackOffMs);
            record.barredUntil = m_now + record.backOffMs;
        }
    } else {
        return true;
    }
    log(QStringLiteral("connection from %1 turned away: %2").arg(peerAddress, why));
    send(connection, hostLine(line));
    m_out.closes.push_back(connection);
    return false;
}

void TSession::limitClose(std::int32_t id)
{
    const auto peer = m_peers.find(id);
    if (peer == m_peers.end() || peer->second.ownMachine)
        return;
    TAddressRecord& record = m_addresses[peer->second.address];
    record.lastSeen = m_now;
    record.backOffMs = record.backOffMs == 0 ? FirstBackOffMs : std::min(2 * record.backOffMs, LongestBackOffMs);
    record.barredUntil = m_now + record.backOffMs;
    log(QStringLiteral("address %1: turned away for %2 s").arg(peer->second.address).arg(record.backOffMs / 1000));
}

std::optional<TSessionTime> TSession::nextIdleHolderDeadline() const
{
    if (m_clients.Count < ClientCapacity)
        return std::nullopt;
    std::optional<TSessionTime> earliest;
    for (std::int32_t k = 1; k <= m_clients.Count; ++k) {
        const TClient& client = m_clients.Items[k];
        const auto guard = m_guards.find(client.Id);
        // The host's own machine is no stranger: one lobby's windows and computer players
        // may wait as long as its people like.
        const auto peer = m_peers.find(client.Id);
        if (client.Socket == 0 || guard == m_guards.end() || peer == m_peers.end() || peer->second.ownMachine)
            continue;
        // A gun in a running game is play: the turn clock judges that.
        if (m_gameRunning && m_spiel.HasGunInPlay(client.PlayerNo))
            continue;
        const TSessionTime deadline = guard->second.lastActionMs() + IdleHolderMs;
        if (!earliest || deadline < *earliest)
            earliest = deadline;
    }
    // Never in the past: a deadline due is handled at the wake-up it asks for.
    if (earliest)
        earliest = std::max(*earliest, m_now + 1);
    return earliest;
}

void TSession::closeIdleHolders()
{
    if (m_clients.Count < ClientCapacity)
        return;
    std::vector<std::int32_t> idle;
    for (std::int32_t k = 1; k <= m_clients.Count; ++k) {
        const TClient& client = m_clients.Items[k];
        const auto guard = m_guards.find(client.Id);
        // The host's own machine is no stranger: one lobby's windows and computer players
        // may wait as long as its people like.
        const auto peer = m_peers.find(client.Id);
        if (client.Socket == 0 || guard == m_guards.end() || peer == m_peers.end() || peer->second.ownMachine)
            continue;
        if (m_gameRunning && m_spiel.HasGunInPlay(client.PlayerNo))
            continue;
        if (guard->second.lastActionMs() + IdleHolderMs <= m_now)
            idle.push_back(client.Id);
    }
    for (const std::int32_t id : idle) {
        const TConnectionId connection = m_clients.SocketOf(id);
        if (connection == 0)
            continue;
        log(QStringLiteral("connection %1: no game action within %2 s while all places were taken, closed")
                .arg(id)
                .arg(IdleHolderMs / 1000));
        send(connection, hostLine(idleHolderNotice()));
        limitClose(id);
        leave(id);
    }
}

void TSession::gunsActNow()
{
    for (std::int32_t slot = 1; slot <= SlotCount; ++slot)
        if (TConnectionGuard* guard = m_spiel.HasGunInPlay(slot) ? guardOfSlot(slot) : nullptr)
            guard->acted(m_now);
}

QByteArray TSession::chatText(std::int32_t id, const QByteArray& payload) const
{
    const QByteArray own = toWire(m_clients.nickNameOf(id)) + ": ";
    if (own.size() > 2 && payload.startsWith(own))
        return payload.sliced(own.size());
    const qsizetype colon = payload.indexOf(": ");
    return colon < 0 ? payload : payload.sliced(colon + 2);
}

bool TSession::nickTaken(std::int32_t id, const QString& nick) const
{
    if (nick.isEmpty())
        return false;
    if (nick.trimmed().compare(QLatin1String(HostNick), Qt::CaseInsensitive) == 0)
        return true;
    // One lobby's windows carry its one name; somebody else's connection may not.
    const auto peer = m_peers.find(id);
    for (const std::int32_t other : m_clients.idsNamed(nick)) {
        if (other == id)
            continue;
        const auto otherPeer = m_peers.find(other);
        if (m_absent.contains(other) || peer == m_peers.end() || otherPeer == m_peers.end() ||
            otherPeer->second.address != peer->second.address)
            return true;
    }
    return false;
}

void TSession::sendRejoinToken(std::int32_t id)
{
    const auto peer = m_peers.find(id);
    if (peer == m_peers.end() || peer->second.tokenSent)
        return;
    peer->second.tokenSent = true;
    send(m_clients.SocketOf(id), hostMessage(THostCode::Chat, rejoinTokenLine(peer->second.token)));
}

} // namespace krachberg
