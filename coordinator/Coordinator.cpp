/*
 * Brings game hosts and joiners together as a state machine that touches no socket: each event
 * comes in with its time, and the returned output holds the lines to send, connections to close,
 * hosts to connect back to, relay pairs and the next wake time. A connection starts pending, and
 * its first line makes it a host, a relay side, or a caller that is answered and dropped. The
 * counts per address follow the kind, so a change of kind must move them, and drop takes back what
 * the current kind holds.
 */
#include "coordinator/Coordinator.h"

#include <algorithm>
#include <utility>

namespace krachberg {

namespace {

// Lookup buckets of addresses that have not asked for a while are full again and are
// forgotten once there are this many; they cost some dozens of bytes each.
constexpr qsizetype MaxLookupAddresses = 100000;
constexpr TInvitationCode CodeMask = (TInvitationCode{1} << InvitationCodeBits) - 1;

QByteArray hex(std::uint64_t value, int digits)
{
    return QByteArray::number(value, 16).rightJustified(digits, '0');
}

} // namespace

TCoordinator::TCoordinator(std::function<std::uint64_t()> random) : m_random(std::move(random)) {}

TCoordinatorOutput TCoordinator::connectionOpened(TCoordinatorConnection id, const QString& address,
                                                  TCoordinatorTime now)
{
    m_now = std::max(m_now, now);
    TCoordinatorOutput out;
    std::int32_t& pendingHere = m_pendingOf[address];
    if (pendingHere >= MaxPendingPerAddress || m_pending >= MaxPending) {
        if (pendingHere == 0)
            m_pendingOf.remove(address);
        out.sends.push_back({id, coordinationLine(TCoordinationFailure{pendingHere >= MaxPendingPerAddress
                                                                            ? TCoordinationError::Busy
                                                                            : TCoordinationError::Full})});
        out.closes.push_back(id);
        finish(out, now);
        return out;
    }
    ++pendingHere;
    ++m_pending;
    TConnection& c = m_connections[id];
    c.address = address;
    setDeadline(id, c, now + FirstLineMs);
    finish(out, now);
    return out;
}

TCoordinatorOutput TCoordinator::bytesRead(TCoordinatorConnection id, QByteArrayView bytes, TCoordinatorTime now)
{
    m_now = std::max(m_now, now);
    TCoordinatorOutput out;
    auto it = m_connections.find(id);
    // Late bytes of a dropped connection are ignored, and a paired one's traffic no longer passes
    // through here.
    if (it == m_connections.end() || it->kind == TKind::Relayed) {
        finish(out, now);
        return out;
    }
    it->reader.append(bytes);
    // A relay side says one line and then waits; what it sends before its partner has come
    // is the game's and stays in the reader.
    while (it != m_connections.end() && it->kind != TKind::Relay && it->kind != TKind::Relayed) {
        std::optional<QByteArray> text = it->reader.nextLine();
        if (!text)
            break;
        line(id, *it, *text, now, out);
        // line may have dropped the connection, which leaves the old iterator dangling, so it is
        // looked up again.
        it = m_connections.find(id);
    }
    // A relay side holds what it sends before its partner comes, up to what a relay pair
    // holds of one direction.
    if (it != m_connections.end() &&
        (it->reader.overflowed() || (it->kind == TKind::Relay && it->reader.buffered() > RelayBufferBytes)))
        fail(id, TCoordinationError::Bad, out);
    finish(out, now);
    return out;
}

void TCoordinator::line(TCoordinatorConnection id, TConnection& c, const QByteArray& text, TCoordinatorTime now,
                        TCoordinatorOutput& out)
{
    const std::optional<TToCoordinator> message = parseToCoordinator(text);
    if (!message) {
        // Another version is told as such just for a first line; after registration the same text
        // counts as bad.
        fail(id, c.kind == TKind::Pending && isOtherVersion(text) ? TCoordinationError::Version
                                                                  : TCoordinationError::Bad,
             out);
        return;
    }
    if (c.kind == TKind::Host) {
        const THeartbeat* beat = std::get_if<THeartbeat>(&*message);
        if (beat == nullptr) {
            fail(id, TCoordinationError::Bad, out);
            return;
        }
        // Beats draw on a bucket in thousandths: BeatRefillMs of waiting earns 1000, the price of
        // one beat, and BeatBurst beats are the most it holds. The inner max keeps a time that
        // went back from taking tokens away.
        c.beatMilliTokens = std::min<std::int64_t>(
            BeatBurst * 1000LL, c.beatMilliTokens + std::max<std::int64_t>(0, now - c.lastBeat) * 1000 / BeatRefillMs);
        c.lastBeat = std::max(c.lastBeat, now);
        if (c.beatMilliTokens < 1000) {
            fail(id, TCoordinationError::Busy, out);
            return;
        }
        c.beatMilliTokens -= 1000;
        c.game.players = beat->players;
        c.game.free = beat->free;
        c.game.running = beat->running;
        setDeadline(id, c, now + RegistrationLifetimeMs);
        return;
    }
    if (const auto* r = std::get_if<THostRegistration>(&*message))
        registerHost(id, c, *r, now, out);
    else if (const auto* j = std::get_if<TJoinRequest>(&*message))
        join(id, c, *j, now, out);
    else if (std::holds_alternative<TListRequest>(*message)) {
        if (!takeLookup(c.address, now)) {
            fail(id, TCoordinationError::Busy, out);
            return;
        }
        list(id, out);
    } else if (const auto* h = std::get_if<TRelayHello>(&*message))
        relayHello(id, c, h->ticket, now, out);
    else
        fail(id, TCoordinationError::Bad, out);
}

void TCoordinator::registerHost(TCoordinatorConnection id, TConnection& c, const THostRegistration& r,
                                TCoordinatorTime now, TCoordinatorOutput& out)
{
    // Both limits are checked while the connection still counts as pending, so that fail takes the
    // right count back.
    if (m_hostsOf.value(c.address) >= MaxHostsPerAddress) {
        fail(id, TCoordinationError::Busy, out);
        return;
    }
    if (std::ssize(m_codes) >= MaxHosts) {
        fail(id, TCoordinationError::Full, out);
        return;
    }
    // Kept codes are swept when there are many, not at each registration; codes in use and those
    // still reserved survive.
    if (m_kept.size() >= MaxHosts)
        for (auto k = m_kept.begin(); k != m_kept.end();)
            k = !k->held && k->until <= now ? m_kept.erase(k) : std::next(k);
    std::optional<TInvitationCode> code;
    QByteArray key;
    if (r.claim && !m_codes.contains(r.claim->code)) {
        const auto kept = m_kept.constFind(r.claim->code);
        // A code that is kept for its host goes back only with its key; one that nobody
        // holds is the claimer's (the coordinator may have started again since).
        if (kept == m_kept.cend() || kept->until <= now || kept->key == r.claim->key) {
            code = r.claim->code;
            key = r.claim->key;
        }
    }
    // Draws again until the code is neither in use nor reserved. A code in use has until 0 in
    // m_kept, so the m_codes check is the one that protects it.
    while (!code) {
        const TInvitationCode drawn = m_random() & CodeMask;
        const auto kept = m_kept.constFind(drawn);
        if (!m_codes.contains(drawn) && (kept == m_kept.cend() || kept->until <= now))
            code = drawn;
    }
    if (key.isEmpty())
        key = hex(m_random(), KeyHexDigits);
    // The pending counts go back here because drop will see a host from now on and lower m_hostsOf
    // instead.
    --m_pending;
    if (--m_pendingOf[c.address] <= 0)
        m_pendingOf.remove(c.address);
    c.kind = TKind::Host;
    c.code = *code;
    c.gamePort = r.gamePort;
    c.isPublic = r.isPublic;
    c.game = r.game;
    c.lastBeat = now;
    ++m_hostsOf[c.address];
    m_codes.insert(*code, id);
    // A held code needs no time limit; drop writes one when the host goes and carries the key
    // over.
    m_kept.insert(*code, TKeptCode{key, 0, true});
    setDeadline(id, c, now + RegistrationLifetimeMs);
    out.sends.push_back({id, coordinationLine(TCodeGiven{*code, key})});
    // The result comes back through connectBackDone; until then direct is empty and joiners are
    // sent to the relay.
    out.connectBacks.push_back({id, c.address, c.gamePort});
}

bool TCoordinator::takeLookup(const QString& address, TCoordinatorTime now)
{
    constexpr std::int64_t Full = LookupBurst * 1000LL;
    // At the limit, buckets that would be full by now are erased, which loses nothing because a
    // new address starts with a full one. If none can go, a new address is refused while known
    // ones still pass.
    if (m_lookups.size() >= MaxLookupAddresses && !m_lookups.contains(address))
        for (auto b = m_lookups.begin(); b != m_lookups.end();)
            b = b->milliTokens + (now - b->last) * 1000 / LookupRefillMs >= Full ? m_lookups.erase(b) : std::next(b);
    if (m_lookups.size() >= MaxLookupAddresses && !m_lookups.contains(address))
        return false;
    auto it = m_lookups.find(address);
    if (it == m_lookups.end())
        it = m_lookups.insert(address, TBucket{Full, now});
    it->milliTokens = std::min(Full, it->milliTokens + std::max<std::int64_t>(0, now - it->last) * 1000 / LookupRefillMs);
    it->last = std::max(it->last, now);
    if (it->milliTokens < 1000)
        return false;
    it->milliTokens -= 1000;
    return true;
}

void TCoordinator::join(TCoordinatorConnection id, TConnection& c, const TJoinRequest& r, TCoordinatorTime now,
                        TCoordinatorOutput& out)
{
    // Charged before the code is looked up, so wrong codes use up the allowance as well; list
    // requests draw on the same bucket.
    if (!takeLookup(c.address, now)) {
        fail(id, TCoordinationError::Busy, out);
        return;
    }
    const auto code = m_codes.constFind(r.code);
    if (code == m_codes.cend()) {
        // A code whose host has just stopped is told apart from one that never was.
        const auto kept = m_kept.constFind(r.code);
        fail(id, kept != m_kept.cend() && kept->until > now ? TCoordinationError::Gone : TCoordinationError::Unknown,
             out);
        return;
    }
    const TConnection& host = m_connections[*code];
    // A direct answer needs a successful connect-back and a joiner that did not ask for the relay;
    // it costs no ticket.
    if (!r.wantRelay && host.direct.value_or(false)) {
        out.sends.push_back({id, coordinationLine(TDirectAnswer{host.address, host.gamePort})});
        out.closes.push_back(id);
        drop(id, now);
        return;
    }
    // A pair counts for the joiner's address and the host's, twice when they are the same, from
    // the making of the tickets until the tickets lapse or the pair ends.
    if (m_relaysOf.value(c.address) >= MaxRelayPairsPerAddress ||
        m_relaysOf.value(host.address) >= MaxRelayPairsPerAddress) {
        fail(id, TCoordinationError::Busy, out);
        return;
    }
    if (std::ssize(m_tickets) + 2 > MaxTickets || m_relayPairs >= MaxRelayPairs) {
        fail(id, TCoordinationError::Full, out);
        return;
    }
    const QByteArray joinerTicket = newTicket();
    const QByteArray hostTicket = newTicket();
    const TCoordinatorTime expires = now + TicketLifetimeMs;
    // Each ticket names the other as partner, and both carry both addresses, so that the counts
    // can be taken back from either one.
    m_tickets.insert(joinerTicket, TTicket{*code, hostTicket, false, false, 0, expires, c.address, host.address});
    m_tickets.insert(hostTicket, TTicket{*code, joinerTicket, true, false, 0, expires, c.address, host.address});
    ++m_relaysOf[c.address];
    ++m_relaysOf[host.address];
    // One queue entry serves both tickets, since dropTicket removes the partner too.
    m_deadlines.push({expires, 0, joinerTicket});
    out.sends.push_back({*code, coordinationLine(TRelayRequest{hostTicket, c.address})});
    out.sends.push_back({id, coordinationLine(TTicketAnswer{joinerTicket})});
    out.closes.push_back(id);
    drop(id, now);
}

void TCoordinator::list(TCoordinatorConnection id, TCoordinatorOutput& out)
{
    QByteArray lines;
    std::int32_t listed = 0;
    // The hash's order is the codes' random one: a list cut short shows a random choice.
    for (auto it = m_codes.cbegin(); it != m_codes.cend() && listed < MaxListedGames; ++it) {
        // A code in m_codes belongs to a connection that exists, because drop removes the two
        // together; otherwise [] would create an empty one.
        const TConnection& host = m_connections[it.value()];
        if (!host.isPublic)
            continue;
        lines += coordinationLine(TListedGame{it.key(), host.game, host.direct.value_or(false)});
        ++listed;
    }
    lines += coordinationLine(TListEnd{});
    out.sends.push_back({id, lines});
    out.closes.push_back(id);
    drop(id, m_now);
}

void TCoordinator::relayHello(TCoordinatorConnection id, TConnection& c, const QByteArray& ticketText,
                              TCoordinatorTime now, TCoordinatorOutput& out)
{
    auto ticket = m_tickets.find(ticketText);
    if (ticket == m_tickets.end() || ticket->used || ticket->expires <= now) {
        fail(id, TCoordinationError::Ticket, out);
        return;
    }
    // Stays set even if this side leaves, so a ticket works once. In waiting, 0 means nobody, so a
    // connection's id must not be 0.
    ticket->used = true;
    ticket->waiting = id;
    c.kind = TKind::Relay;
    c.ticket = ticketText;
    --m_pending;
    if (--m_pendingOf[c.address] <= 0)
        m_pendingOf.remove(c.address);
    setDeadline(id, c, ticket->expires);
    const auto partner = m_tickets.constFind(ticket->partner);
    // The first side to arrive ends here and waits until the ticket expires; the second one finds
    // it and makes the pair.
    if (partner == m_tickets.cend() || partner->waiting == 0)
        return;
    const TRelayPairing pair = ticket->forHost ? TRelayPairing{partner->waiting, id} : TRelayPairing{id, partner->waiting};
    for (const TCoordinatorConnection side : {pair.joiner, pair.host}) {
        TConnection& s = m_connections[side];
        s.kind = TKind::Relayed;
        s.ticket.clear();
        out.sends.push_back({side, coordinationLine(TPaired{})});
    }
    // What a side sent after its RELAY line goes to the other after its PAIRED.
    for (const TCoordinatorConnection side : {pair.joiner, pair.host}) {
        const QByteArray early = m_connections[side].reader.takeRest();
        if (!early.isEmpty())
            out.sends.push_back({side == pair.joiner ? pair.host : pair.joiner, early});
    }
    // The relay pair keeps the addresses' count of pairs until it ends.
    m_connections[pair.joiner].address = ticket->joinerAddress;
    m_connections[pair.host].address = ticket->hostAddress;
    ++m_relayPairs;
    // Copied because removing a ticket invalidates what the iterator refers to. dropTicket would
    // be wrong here: it also lowers the relay counts, which the running pair still needs.
    const QByteArray other = ticket->partner;
    m_tickets.remove(other);
    m_tickets.remove(ticketText);
    out.pairs.push_back(pair);
}

TCoordinatorOutput TCoordinator::relayPairEnded(const TRelayPairing& pair, TCoordinatorTime now)
{
    m_now = std::max(m_now, now);
    TCoordinatorOutput out;
    const auto joiner = m_connections.constFind(pair.joiner);
    const auto host = m_connections.constFind(pair.host);
    // Both sides must still be known, so a second report of the same end does not lower the counts
    // twice.
    if (joiner != m_connections.cend() && host != m_connections.cend() && joiner->kind == TKind::Relayed) {
        for (const QString& address : {joiner->address, host->address})
            if (--m_relaysOf[address] <= 0)
                m_relaysOf.remove(address);
        --m_relayPairs;
    }
    // Removed directly, as drop leaves relayed connections alone.
    m_connections.remove(pair.joiner);
    m_connections.remove(pair.host);
    finish(out, now);
    return out;
}

TCoordinatorOutput TCoordinator::connectionClosed(TCoordinatorConnection id, TCoordinatorTime now)
{
    m_now = std::max(m_now, now);
    TCoordinatorOutput out;
    // Does nothing for a connection already dropped, nor for a paired one, which stays until
    // relayPairEnded.
    drop(id, now);
    finish(out, now);
    return out;
}

TCoordinatorOutput TCoordinator::connectBackDone(TCoordinatorConnection host, bool answered, TCoordinatorTime now)
{
    m_now = std::max(m_now, now);
    TCoordinatorOutput out;
    const auto it = m_connections.find(host);
    if (it != m_connections.end() && it->kind == TKind::Host) {
        it->direct = answered;
        out.sends.push_back({host, coordinationLine(TReachability{answered})});
    }
    finish(out, now);
    return out;
}

TCoordinatorOutput TCoordinator::timePassed(TCoordinatorTime now)
{
    m_now = std::max(m_now, now);
    TCoordinatorOutput out;
    while (!m_deadlines.empty() && m_deadlines.top().at <= now) {
        const TDeadline d = m_deadlines.top();
        m_deadlines.pop();
        if (!d.ticket.isEmpty()) {
            // The ticket pair's time is up: whoever waits at the relay hears that the other
            // did not come.
            const auto ticket = m_tickets.constFind(d.ticket);
            if (ticket == m_tickets.cend())
                continue;
            const QByteArray partner = ticket->partner;
            // fail drops a waiting side and so sets its waiting back to 0; the tickets themselves
            // stay until dropTicket below.
            for (const QByteArray& t : {d.ticket, partner}) {
                const auto waiting = m_tickets.constFind(t);
                if (waiting != m_tickets.cend() && waiting->waiting != 0)
                    fail(waiting->waiting, TCoordinationError::Gone, out);
            }
            dropTicket(d.ticket);
            continue;
        }
        const auto c = m_connections.constFind(d.connection);
        // Queue entries are not withdrawn when a deadline moves. A host registered at 0 that beats
        // at 5000 has one entry at RegistrationLifetimeMs and one 5000 later; the first no longer
        // equals its deadline and is skipped.
        if (c == m_connections.cend() || c->deadline != d.at || c->kind == TKind::Relayed)
            continue;
        // A waiting side and its tickets expire at the same time, in either order: whichever entry
        // comes second finds the connection gone or nobody waiting.
        if (c->kind == TKind::Relay)
            fail(d.connection, TCoordinationError::Gone, out);
        else {
            out.closes.push_back(d.connection);
            drop(d.connection, now);
        }
    }
    finish(out, now);
    return out;
}

// Queues the error with the close and drops the connection at once, so references to it are
// invalid afterwards and callers must not use them.
void TCoordinator::fail(TCoordinatorConnection id, TCoordinationError error, TCoordinatorOutput& out)
{
    out.sends.push_back({id, coordinationLine(TCoordinationFailure{error})});
    out.closes.push_back(id);
    drop(id, m_now);
}

void TCoordinator::dropTicket(const QByteArray& ticketText)
{
    const auto ticket = m_tickets.constFind(ticketText);
    if (ticket == m_tickets.cend())
        return;
    const QByteArray partner = ticket->partner;
    // The counts were raised once for the pair, so they are lowered once for both tickets; a
    // second call finds no ticket and returns above.
    for (const QString& address : {ticket->joinerAddress, ticket->hostAddress})
        if (--m_relaysOf[address] <= 0)
            m_relaysOf.remove(address);
    m_tickets.remove(ticketText);
    m_tickets.remove(partner);
}

void TCoordinator::drop(TCoordinatorConnection id, TCoordinatorTime now)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    switch (it->kind) {
    case TKind::Pending:
        --m_pending;
        if (--m_pendingOf[it->address] <= 0)
            m_pendingOf.remove(it->address);
        break;
    case TKind::Host: {
        m_codes.remove(it->code);
        // Reserves the code under its old key: a drop at 1000 keeps it until 1000 + CodeKeepMs,
        // during which join answers Gone and a claim needs that key.
        m_kept[it->code] = TKeptCode{m_kept.value(it->code).key, now + CodeKeepMs, false};
        if (--m_hostsOf[it->address] <= 0)
            m_hostsOf.remove(it->address);
        // Tickets to this host are worthless now: whoever waits for it hears so at their time.
        break;
    }
    case TKind::Relay: {
        // The other side may still come and find nobody; the ticket pair goes at its time.
        const auto ticket = m_tickets.find(it->ticket);
        // With nobody waiting, a partner that still arrives is not paired with a closed
        // connection.
        if (ticket != m_tickets.end())
            ticket->waiting = 0;
        break;
    }
    case TKind::Relayed:
        // The relay counts must last as long as the pair, so relayPairEnded does this cleanup.
        return;
    }
    m_connections.erase(it);
}

void TCoordinator::setDeadline(TCoordinatorConnection id, TConnection& c, TCoordinatorTime at)
{
    c.deadline = at;
    // The earlier entry stays in the queue; timePassed recognises it by its time.
    m_deadlines.push({at, id, {}});
}

QByteArray TCoordinator::newTicket()
{
    for (;;) {
        QByteArray ticket = hex(m_random(), 16) + hex(m_random(), 16);
        if (!m_tickets.contains(ticket))
            return ticket;
    }
}

void TCoordinator::finish(TCoordinatorOutput& out, TCoordinatorTime)
{
    // The earliest entry may be outdated; timePassed then just skips it, and the next finish gives
    // the time that follows.
    if (!m_deadlines.empty())
        out.nextWakeMs = m_deadlines.top().at;
}

} // namespace krachberg
