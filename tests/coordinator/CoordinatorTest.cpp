/*
 * Drives the coordinator's rules without sockets or a real clock and checks what they hand back.
 * Each call to the rules returns an output of bytes to send, connections to close, connect-backs
 * to try and pairs to join; take() files these by kind, and the tests read them from there. Time
 * is the fixture's m_now, which is passed into the calls and moves only in passTime(). Reading a
 * connection's messages removes them, so a helper that expects a single message works only if the
 * earlier ones were taken before.
 */
#include "coordinator/Coordinator.h"

#include <gtest/gtest.h>

#include <QSet>

#include <optional>

namespace krachberg {
namespace {

// The coordinator's rules alone: every call at once, time passing only when the test says,
// randomness a counter, so that a test of a minute's limit takes no time.
class CoordinatorRules : public testing::Test {
protected:
    // Multiplying by an odd number modulo 2^64 maps different counts to different values, so no
    // draw repeats an earlier one, and every run sees the same sequence.
    CoordinatorRules() : m_rules([this] { return ++m_random * 0x9e3779b97f4a7c15ULL; }) {}

    // A connection from address that sends line; what came back to it.
    TCoordinatorConnection open(const QString& address)
    {
        const TCoordinatorConnection id = ++m_lastId;
        // Opening can already produce an answer: a connection over the address's limit is refused
        // here, before it has said a line.
        take(m_rules.connectionOpened(id, address, m_now));
        return id;
    }
    void say(TCoordinatorConnection id, const TToCoordinator& message)
    {
        take(m_rules.bytesRead(id, coordinationLine(message), m_now));
    }
    void passTime(std::int64_t ms)
    {
        // The rules hear of the time once, at the end of the step. A test that needs something to
        // happen in between, such as a heartbeat, has to split the step.
        m_now += ms;
        take(m_rules.timePassed(m_now));
    }
    void take(const TCoordinatorOutput& out)
    {
        // Bytes are appended, so answers from several calls add up until a test takes them. An
        // output that does not pass through here is lost to the test.
        for (const TCoordinatorSend& send : out.sends)
            m_sent[send.connection] += send.bytes;
        for (const TCoordinatorConnection id : out.closes)
            m_closed.insert(id);
        for (const TConnectBack& back : out.connectBacks)
            m_connectBacks.append(back);
        for (const TRelayPairing& pair : out.pairs)
            m_pairs.append(pair);
    }
    // The messages a connection got so far, parsed, and forgotten.
    QList<TFromCoordinator> got(TCoordinatorConnection id)
    {
        QList<TFromCoordinator> messages;
        TLineReader reader;
        // take() empties the connection's entry, and the reader lives only for this call. Bytes
        // that do not make up a line are therefore dropped, so a test that expects raw relay data
        // must read m_sent itself.
        reader.append(m_sent.take(id));
        while (const std::optional<QByteArray> line = reader.nextLine()) {
            const std::optional<TFromCoordinator> message = parseFromCoordinator(*line);
            EXPECT_TRUE(message) << line->toStdString();
            if (message)
                messages.append(*message);
        }
        return messages;
    }
    std::optional<TCoordinationError> errorOf(TCoordinatorConnection id)
    {
        // Gives an error only if the failure is the one message waiting. Anything sent beside it
        // yields nullopt, so comparing with an expected error also checks that nothing else was
        // said.
        const QList<TFromCoordinator> messages = got(id);
        if (messages.size() != 1 || !std::holds_alternative<TCoordinationFailure>(messages.front()))
            return std::nullopt;
        return std::get<TCoordinationFailure>(messages.front()).error;
    }

    // What a registration leaves a test with: the connection to speak on, the code for players to
    // look up and the key to claim that code again. After a failed registration all of it is zero
    // or empty.
    struct THostAt {
        TCoordinatorConnection connection = 0;
        TInvitationCode code = 0;
        QByteArray key;
    };
    THostAt registerHost(const QString& address, bool isPublic = false, std::optional<TCodeClaim> claim = {},
                         const QString& name = QStringLiteral("Runde"))
    {
        const TCoordinatorConnection id = open(address);
        // Port 5000 is the one directToHost() and the connect-back test expect; change them
        // together.
        say(id, THostRegistration{5000, isPublic, claim, TListedGameInfo{TGameMode::TakeTurns, 1, 9, false, name}});
        const QList<TFromCoordinator> messages = got(id);
        // Just the code is expected, because the reachability follows only after a test calls
        // connectBackDone(). Taking it here leaves the host's connection with nothing unread.
        if (messages.size() != 1 || !std::holds_alternative<TCodeGiven>(messages.front())) {
            ADD_FAILURE() << "no code for " << address.toStdString();
            return {};
        }
        const TCodeGiven& given = std::get<TCodeGiven>(messages.front());
        return {id, given.code, given.key};
    }
    // A lookup from address: what came back.
    QList<TFromCoordinator> join(const QString& address, TInvitationCode code, bool wantRelay = false)
    {
        // Every lookup gets a connection of its own, since the coordinator closes it after the
        // answer. The limits on lookups therefore have to go by address, not by connection.
        const TCoordinatorConnection id = open(address);
        say(id, TJoinRequest{code, wantRelay});
        EXPECT_TRUE(m_closed.contains(id)) << "a lookup is answered once and closed";
        return got(id);
    }
    QByteArray ticketOf(const QList<TFromCoordinator>& answer)
    {
        if (answer.size() != 1 || !std::holds_alternative<TTicketAnswer>(answer.front())) {
            ADD_FAILURE() << "no ticket";
            return {};
        }
        return std::get<TTicketAnswer>(answer.front()).ticket;
    }
    // The relay request the host got: its ticket and the player's address.
    TRelayRequest relayRequestTo(const THostAt& host)
    {
        // Takes everything the host has waiting and returns the first relay request; other
        // messages and later requests are gone afterwards.
        const QList<TFromCoordinator> messages = got(host.connection);
        for (const TFromCoordinator& m : messages)
            if (const auto* request = std::get_if<TRelayRequest>(&m))
                return *request;
        ADD_FAILURE() << "no relay request";
        return {};
    }

    // Declared before m_rules because members are built in this order: the generator handed to
    // m_rules reads this counter.
    std::uint64_t m_random = 0;
    TCoordinator m_rules;
    TCoordinatorTime m_now = 1000;
    TCoordinatorConnection m_lastId = 0;
    QHash<TCoordinatorConnection, QByteArray> m_sent;
    // Never emptied. Ids are not used twice, so an entry always means the same connection, but a
    // test has to check that one is still open before the step that closes it.
    QSet<TCoordinatorConnection> m_closed;
    QList<TConnectBack> m_connectBacks;
    QList<TRelayPairing> m_pairs;
};

const QString HostAddress = QStringLiteral("203.0.113.10");
// The answer for a host that can be reached directly: the address its connection came from, with
// the game port it registered.
QList<TFromCoordinator> directToHost()
{
    return {TDirectAnswer{HostAddress, 5000}};
}
const QString PlayerAddress = QStringLiteral("198.51.100.10");

TEST_F(CoordinatorRules, AHostGetsACodeAndIsTriedOnItsGamePortThenTold)
{
    const THostAt host = registerHost(HostAddress);
    ASSERT_EQ(m_connectBacks.size(), 1);
    EXPECT_EQ(m_connectBacks.front().address, HostAddress);
    EXPECT_EQ(m_connectBacks.front().port, 5000);
    EXPECT_EQ(m_rules.hostCount(), 1u);
    // Until the connect-back has answered, a player goes through the relay.
    EXPECT_FALSE(ticketOf(join(PlayerAddress, host.code)).isEmpty());
    // Drops the relay request that the lookup above caused, so that the reachability is the only
    // message left to compare.
    got(host.connection);

    take(m_rules.connectBackDone(host.connection, true, m_now));
    EXPECT_EQ(got(host.connection), QList<TFromCoordinator>{TReachability{true}});
    EXPECT_EQ(join(PlayerAddress, host.code), directToHost());
    // A player whose direct try failed asks for the relay and gets a ticket.
    EXPECT_FALSE(ticketOf(join(PlayerAddress, host.code, true)).isEmpty());
}

TEST_F(CoordinatorRules, AHostWithoutHeartbeatLeavesAMinuteAfterItsLastOne)
{
    const THostAt host = registerHost(HostAddress, true);
    for (int k = 0; k < 4; ++k) {
        // The last heartbeat comes at the time where the loop ends, so the lifetime checked below
        // counts from there and not from the registration.
        passTime(HeartbeatIntervalMs);
        say(host.connection, THeartbeat{2, 8, true});
    }
    const TCoordinatorConnection lister = open(PlayerAddress);
    say(lister, TListRequest{});
    const QList<TFromCoordinator> listed = got(lister);
    // One game and the TListEnd that closes a list; an empty list is the TListEnd alone.
    ASSERT_EQ(listed.size(), 2);
    const TListedGame& game = std::get<TListedGame>(listed.front());
    EXPECT_EQ(game.code, host.code);
    EXPECT_EQ(game.game.players, 2) << "the heartbeat's numbers";
    EXPECT_TRUE(game.game.running);

    // Checks both sides of the limit: one millisecond before it the host is still there, and at
    // exactly RegistrationLifetimeMs it is gone.
    passTime(RegistrationLifetimeMs - 1);
    EXPECT_FALSE(m_closed.contains(host.connection));
    passTime(1);
    EXPECT_TRUE(m_closed.contains(host.connection));
    EXPECT_EQ(m_rules.hostCount(), 0u);
    const TCoordinatorConnection later = open(PlayerAddress);
    say(later, TListRequest{});
    EXPECT_EQ(got(later), QList<TFromCoordinator>{TListEnd{}});
}

TEST_F(CoordinatorRules, TheListHoldsPublicGamesOnly)
{
    const THostAt open = registerHost(HostAddress, true, {}, QStringLiteral("Offen"));
    registerHost(HostAddress, false, {}, QStringLiteral("Privat"));
    // The local variable open hides the fixture's method, hence the this->.
    const TCoordinatorConnection lister = this->open(PlayerAddress);
    say(lister, TListRequest{});
    const QList<TFromCoordinator> listed = got(lister);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(std::get<TListedGame>(listed.front()).code, open.code);
    EXPECT_EQ(std::get<TListedGame>(listed.front()).game.name, QStringLiteral("Offen"));
}

TEST_F(CoordinatorRules, UnknownCodesAndStoppedHostsAreToldApart)
{
    const THostAt host = registerHost(HostAddress);
    // Flipping the lowest bit gives a code that surely differs from the only one handed out.
    const TInvitationCode never = host.code ^ 1;
    EXPECT_EQ(join(PlayerAddress, never),
              QList<TFromCoordinator>{TCoordinationFailure{TCoordinationError::Unknown}});
    take(m_rules.connectionClosed(host.connection, m_now));
    EXPECT_EQ(join(PlayerAddress, host.code), QList<TFromCoordinator>{TCoordinationFailure{TCoordinationError::Gone}});
    // The clock has stood still since the host's connection closed, so this is exactly the time
    // the code is kept. Until then a lookup hears Gone, from then on Unknown.
    passTime(CodeKeepMs);
    EXPECT_EQ(join(PlayerAddress, host.code),
              QList<TFromCoordinator>{TCoordinationFailure{TCoordinationError::Unknown}});
}

// A host whose connection broke gets its code back with its key; a stranger who knows the
// code but not the key gets another code while the code is kept.
TEST_F(CoordinatorRules, AHostClaimsItsCodeBackWithItsKeyOnly)
{
    const THostAt first = registerHost(HostAddress);
    take(m_rules.connectionClosed(first.connection, m_now));
    const THostAt stranger = registerHost(PlayerAddress, false, TCodeClaim{first.code, "0000000000000000"});
    EXPECT_NE(stranger.code, first.code);
    // Comes after the stranger's attempt on purpose: a claim with the wrong key must not use up
    // the code or change its key.
    const THostAt back = registerHost(HostAddress, false, TCodeClaim{first.code, first.key});
    EXPECT_EQ(back.code, first.code);
    EXPECT_EQ(back.key, first.key);
    // A code held by a running host is nobody else's, key or not.
    const THostAt copy = registerHost(PlayerAddress, false, TCodeClaim{first.code, first.key});
    EXPECT_NE(copy.code, first.code);
}

// The relay pairs the player's ticket with the host's, each once: a second use and a use
// after TicketLifetimeMs are refused, and a side whose partner never comes is told so.
TEST_F(CoordinatorRules, TicketsPairOnceAndOnlyInTime)
{
    const THostAt host = registerHost(HostAddress);
    const QByteArray playerTicket = ticketOf(join(PlayerAddress, host.code, true));
    const TRelayRequest request = relayRequestTo(host);
    EXPECT_EQ(request.joiner, PlayerAddress);
    EXPECT_NE(request.ticket, playerTicket);

    const TCoordinatorConnection player = open(PlayerAddress);
    // The extra bytes arrive in the same read as the hello and have no newline. They belong to the
    // game, so the rules must hold them until the host is there instead of reading them as a
    // second line.
    take(m_rules.bytesRead(player, coordinationLine(TRelayHello{playerTicket}) + "early", m_now));
    EXPECT_TRUE(m_sent.value(player).isEmpty()) << "waits for the host";
    // The first player is still waiting, so this shows that a ticket is spent when it is presented
    // and not only when the pair forms.
    const TCoordinatorConnection twice = open(PlayerAddress);
    say(twice, TRelayHello{playerTicket});
    EXPECT_EQ(errorOf(twice), TCoordinationError::Ticket);

    const TCoordinatorConnection hostSide = open(HostAddress);
    say(hostSide, TRelayHello{request.ticket});
    ASSERT_EQ(m_pairs.size(), 1);
    EXPECT_EQ(m_pairs.front().joiner, player);
    EXPECT_EQ(m_pairs.front().host, hostSide);
    EXPECT_EQ(got(player), QList<TFromCoordinator>{TPaired{}});
    // Read raw, since got() would lose the bytes that end without a newline. The order counts: the
    // pairing line has to come before the player's data.
    EXPECT_EQ(m_sent.take(hostSide), QByteArray("PAIRED\nearly")) << "what the player sent early follows";
    EXPECT_EQ(m_rules.relayPairCount(), 1);
    const TCoordinatorConnection again = open(HostAddress);
    say(again, TRelayHello{request.ticket});
    EXPECT_EQ(errorOf(again), TCoordinationError::Ticket);

    // Late: the next ticket is worthless TicketLifetimeMs after it was given.
    const QByteArray late = ticketOf(join(PlayerAddress, host.code, true));
    got(host.connection);
    // A ticket is already refused at exactly TicketLifetimeMs, not just after it.
    passTime(TicketLifetimeMs);
    const TCoordinatorConnection tooLate = open(PlayerAddress);
    say(tooLate, TRelayHello{late});
    EXPECT_EQ(errorOf(tooLate), TCoordinationError::Ticket);

    // Alone: a player at the relay whose host never comes hears so when the ticket ends.
    const QByteArray alone = ticketOf(join(PlayerAddress, host.code, true));
    const TCoordinatorConnection waiting = open(PlayerAddress);
    say(waiting, TRelayHello{alone});
    passTime(TicketLifetimeMs - 1);
    EXPECT_FALSE(m_closed.contains(waiting));
    passTime(1);
    // Gone and not Ticket: the ticket was good, but the partner did not come.
    EXPECT_EQ(errorOf(waiting), TCoordinationError::Gone);
    EXPECT_TRUE(m_closed.contains(waiting));

    // The rules only count the pair and learn of its end through this call; without it the place
    // would stay taken.
    take(m_rules.relayPairEnded(m_pairs.front(), m_now));
    EXPECT_EQ(m_rules.relayPairCount(), 0);
}

// Walking the codes: each address has LookupBurst lookups, then one each LookupRefillMs;
// another address is not held back by it.
TEST_F(CoordinatorRules, LookupsAreLimitedPerAddress)
{
    const THostAt host = registerHost(HostAddress);
    // With the host reachable, a lookup that gets through is answered with its address and takes
    // up no relay place, so only the lookup limit is at work here.
    take(m_rules.connectBackDone(host.connection, true, m_now));
    const QString walker = QStringLiteral("192.0.2.66");
    for (int k = 0; k < LookupBurst; ++k)
        EXPECT_EQ(join(walker, host.code ^ TInvitationCode(k + 1)),
                  QList<TFromCoordinator>{TCoordinationFailure{TCoordinationError::Unknown}})
            << k;
    // Even the right code is answered with Busy now, so the answer does not tell whether a code
    // exists.
    EXPECT_EQ(join(walker, host.code), QList<TFromCoordinator>{TCoordinationFailure{TCoordinationError::Busy}});
    EXPECT_EQ(join(PlayerAddress, host.code), directToHost());
    passTime(LookupRefillMs);
    EXPECT_EQ(join(walker, host.code), directToHost());
    // One LookupRefillMs has given back one lookup, and the line above used it.
    EXPECT_EQ(join(walker, host.code), QList<TFromCoordinator>{TCoordinationFailure{TCoordinationError::Busy}});
}

TEST_F(CoordinatorRules, RegistrationsRelayPairsAndWaitingConnectionsAreLimitedPerAddress)
{
    for (int k = 0; k < MaxHostsPerAddress; ++k)
        registerHost(HostAddress);
    const TCoordinatorConnection oneMore = open(HostAddress);
    // Sent by hand because registerHost() counts a missing code as a failure, and here the refusal
    // is what is wanted.
    say(oneMore, THostRegistration{5000, false, std::nullopt, {}});
    EXPECT_EQ(errorOf(oneMore), TCoordinationError::Busy);
    const THostAt other = registerHost(PlayerAddress);

    // Relay pairs count for the host's address too: one host, players from many addresses.
    for (int k = 0; k < MaxRelayPairsPerAddress; ++k)
        ticketOf(join(QStringLiteral("192.0.2.%1").arg(k + 1), other.code, true));
    // None of the tickets above was ever presented, so a place counts as taken from the moment its
    // ticket is given. Each player has a different address, which leaves the host's address as the
    // one that is full.
    EXPECT_EQ(join(QStringLiteral("192.0.2.200"), other.code, true),
              QList<TFromCoordinator>{TCoordinationFailure{TCoordinationError::Busy}});
    // They come free as their tickets end.
    passTime(TicketLifetimeMs);
    EXPECT_FALSE(ticketOf(join(QStringLiteral("192.0.2.200"), other.code, true)).isEmpty());

    const QString holder = QStringLiteral("192.0.2.13");
    for (int k = 0; k < MaxPendingPerAddress; ++k)
        open(holder);
    const TCoordinatorConnection refused = open(holder);
    // The refused connection has said nothing: the answer and the close come from opening it.
    EXPECT_EQ(errorOf(refused), TCoordinationError::Busy);
    EXPECT_TRUE(m_closed.contains(refused));
}

TEST_F(CoordinatorRules, SilenceLinesOutOfShapeAndOtherVersionsEndAConnection)
{
    const TCoordinatorConnection silent = open(PlayerAddress);
    passTime(FirstLineMs);
    EXPECT_TRUE(m_closed.contains(silent));

    const TCoordinatorConnection endless = open(PlayerAddress);
    // One byte over the limit and no newline: the length alone has to end it, or a peer could make
    // the rules store a line without end.
    take(m_rules.bytesRead(endless, QByteArray(MaxCoordinationLineBytes + 1, 'x'), m_now));
    EXPECT_EQ(errorOf(endless), TCoordinationError::Bad);

    const TCoordinatorConnection future = open(PlayerAddress);
    // Written out as bytes because a TJoinRequest, as used here, carries a code and the wish for a
    // relay but no version to set.
    take(m_rules.bytesRead(future, "JOIN 2 K7M2-QX9P direct\n", m_now));
    EXPECT_EQ(errorOf(future), TCoordinationError::Version);

    // A host says nothing but heartbeats once registered.
    const THostAt host = registerHost(HostAddress);
    // The same request is a proper first line on a fresh connection; after a registration it costs
    // the host its connection and its place.
    say(host.connection, TListRequest{});
    EXPECT_EQ(errorOf(host.connection), TCoordinationError::Bad);
    EXPECT_EQ(m_rules.hostCount(), 0u);
    // The test never calls connectionClosed(), so the rules must forget a connection themselves
    // when they ask for it to be closed.
    EXPECT_EQ(m_rules.connectionCount(), 0u) << "nothing kept of what was closed";
}

} // namespace
} // namespace krachberg
