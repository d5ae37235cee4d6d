/*
 * Runs the coordinator's server and its peers in one process over loopback sockets. A TPeer sends
 * coordination messages and gathers what comes back in a buffer, from which next() takes one line
 * at a time, so a test reads the answers in the order they arrive. A registration brings a code,
 * then the result of the connect-back; a join for the relay brings one ticket to the player and
 * another to the host, and both are presented before bytes flow. The byte budget is tested without
 * sockets, its times handed in as numbers.
 */
#include "coordinator/ByteBudget.h"
#include "coordinator/CoordinatorServer.h"

#include "tests/support/Wait.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace krachberg {
namespace {

// One peer of the coordinator over loopback, with everything it got.
struct TPeer {
    explicit TPeer(quint16 port)
    {
        // Connected before connectToHost, so that no byte is missed. The handler keeps this, so a
        // peer has to stay at the address where it was built.
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { got += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void send(const TToCoordinator& message) { socket.write(coordinationLine(message)); }
    // Waits for a whole line and takes it.
    std::optional<TFromCoordinator> next()
    {
        if (!waitUntil([this] { return got.contains('\n'); }))
            return std::nullopt;
        const qsizetype end = got.indexOf('\n');
        const QByteArray line = got.left(end);
        // Only the line and its newline go. Bytes behind them stay in got, which matters once
        // relayed data can follow the pairing line directly.
        got.remove(0, end + 1);
        return parseFromCoordinator(line);
    }
    QTcpSocket socket;
    QByteArray got;
};

template <typename T>
T as(const std::optional<TFromCoordinator>& message)
{
    // A missing or different message fails the test but does not stop it: the caller goes on with
    // a default T.
    if (!message || !std::holds_alternative<T>(*message)) {
        ADD_FAILURE() << "another message";
        return {};
    }
    return std::get<T>(*message);
}

// The adapter over real TCP: the connect-back reaches the game port, the relay carries bytes
// both ways once paired, and a ticket is good once.
TEST(CoordinatorServer, RelaysAPairOnceAndTriesTheHostsGamePort)
{
    TCoordinatorServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpServer game;
    ASSERT_TRUE(game.listen(QHostAddress::LocalHost, 0));

    TPeer host(server.port());
    host.send(THostRegistration{game.serverPort(), false, std::nullopt, {}});
    const TCodeGiven code = as<TCodeGiven>(host.next());
    EXPECT_EQ(as<TReachability>(host.next()), TReachability{true});

    TPeer lookup(server.port());
    // The host has just been found reachable, so the player has to ask for the relay to get a
    // ticket.
    lookup.send(TJoinRequest{code.code, true});
    const TTicketAnswer ticket = as<TTicketAnswer>(lookup.next());
    const TRelayRequest request = as<TRelayRequest>(host.next());
    EXPECT_EQ(request.joiner, QStringLiteral("127.0.0.1"));

    TPeer player(server.port());
    player.send(TRelayHello{ticket.ticket});
    // The host comes to the relay on a second connection; the first one stays its registration.
    TPeer hostSide(server.port());
    hostSide.send(TRelayHello{request.ticket});
    EXPECT_EQ(as<TPaired>(player.next()), TPaired{});
    EXPECT_EQ(as<TPaired>(hostSide.next()), TPaired{});
    ASSERT_TRUE(waitUntil([&] { return server.relayPairs() == 1; }));

    hostSide.socket.write("001:2\n");
    player.socket.write("003:Gast\n");
    EXPECT_TRUE(waitUntil([&] { return player.got == "001:2\n" && hostSide.got == "003:Gast\n"; }))
        << player.got.toStdString() << "|" << hostSide.got.toStdString();

    TPeer twice(server.port());
    twice.send(TRelayHello{ticket.ticket});
    EXPECT_EQ(as<TCoordinationFailure>(twice.next()).error, TCoordinationError::Ticket);

    // One side leaving ends the pair for the other.
    player.socket.disconnectFromHost();
    EXPECT_TRUE(waitUntil([&] { return hostSide.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return server.relayPairs() == 0 && server.rules().relayPairCount() == 0; }));
}

TEST(CoordinatorServer, AHostWhosePortDoesNotAnswerIsRelayed)
{
    TCoordinatorServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    quint16 closedPort = 0;
    {
        // The system picks a free port, and gone gives it up at the end of the block, so the
        // number is known but nothing listens there.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        closedPort = gone.serverPort();
    }
    TPeer host(server.port());
    host.send(THostRegistration{closedPort, false, std::nullopt, {}});
    as<TCodeGiven>(host.next());
    EXPECT_EQ(as<TReachability>(host.next()), TReachability{false});
}

// The relay's budget: the burst at once, then the rate, and never more than the burst saved.
TEST(ByteBudget, GivesTheBurstThenTheRate)
{
    TByteBudget budget(1000, 4000);
    EXPECT_EQ(budget.available(0), 4000);
    budget.spend(4000);
    EXPECT_EQ(budget.available(0), 0);
    EXPECT_EQ(budget.waitMsFor(500, 0), 500);
    EXPECT_EQ(budget.available(250), 250);
    // 10000 is cut to the burst of 4000; 250 are there already, and the other 3750 take 3750 ms at
    // 1000 a second.
    EXPECT_EQ(budget.waitMsFor(10000, 250), 3750) << "at most the burst is waited for";
    EXPECT_EQ(budget.available(1000000), 4000);
    EXPECT_EQ(budget.available(999), 4000) << "a time that goes back changes nothing";
}

} // namespace
} // namespace krachberg
