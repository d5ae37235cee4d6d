// The host as the adapter of its session: what the session decides reaches the players over
// real TCP, in order, and what they send reaches the session, one read at a time. The rules
// themselves are tested against the session alone.
#include "HostFixture.h"

#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

using namespace krachberg;

// Accepted connections are welcomed and registered under the host's own address, messages
// go to all in order, a peer that breaks off leaves, and a bye is answered by the host
// closing the connection.
TEST_F(HostAdapterTest, ConnectionsAreWelcomedAnsweredAndClosedOverTcp)
{
    auto a = connect();
    EXPECT_EQ(a->next(), QByteArray("001:1,1"));
    a->send("001-001:Anna");
    EXPECT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    EXPECT_EQ(m_view.Clients, QStringList{"127.0.0.1: Anna"});
    EXPECT_TRUE(m_view.slotFree);
    std::unique_ptr<TTestClient> b = join("Ben");
    EXPECT_TRUE(nextIsState(*a, THostCode::InviteToStart));
    EXPECT_TRUE(nextIsState(*b, THostCode::InviteToStart));

    b->send("002-050:Ben: hallo");
    EXPECT_EQ(a->next(), QByteArray("050:Ben: hallo"));
    EXPECT_EQ(b->next(), QByteArray("050:Ben: hallo"));
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("chat 2: Ben: hallo")));

    a->abort();
    EXPECT_TRUE(nextIsState(*b, THostCode::WaitForPlayers));
    EXPECT_EQ(m_view.Clients, QStringList{"127.0.0.1: Ben"});
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("disconnect 1")));

    b->send("002-999:Bye");
    EXPECT_TRUE(b->waitClosedByHost());
    EXPECT_EQ(m_host.clients().Count, 0);
    EXPECT_TRUE(m_view.Clients.isEmpty());
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

// One read that holds several messages is handled as those messages; one that fails is
// reported once the handler has returned and leaves the next one be.
TEST_F(HostAdapterTest, AReadOfGluedMessagesIsHandledMessageByMessage)
{
    std::unique_ptr<TTestClient> a, b;
    joinTwo(a, b);
    a->send("001-010:x001-050:Anna: hallo");
    EXPECT_EQ(a->next(), QByteArray("050:Anna: hallo"));
    EXPECT_EQ(b->next(), QByteArray("050:Anna: hallo"));
    ASSERT_TRUE(waitForErrors(1));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("'x' is not a valid integer value")});

    a->send("001-010:1001-050:Anna: los");
    EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
    EXPECT_TRUE(nextIsState(*b, THostCode::NextMove));
    EXPECT_EQ(a->next(), QByteArray("050:Anna: los"));
    EXPECT_EQ(b->next(), QByteArray("050:Anna: los"));
    EXPECT_TRUE(m_host.gameRunning());
}

// The session's deadlines come on the host's own timer: with one second a turn, the player
// on turn is warned and skipped with nobody sending anything.
TEST_F(HostAdapterTest, TheTurnClockRunsOnTheHostsTimer)
{
    m_host.setTurnTime(1);
    std::unique_ptr<TTestClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1");
    EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
    EXPECT_TRUE(b->next().startsWith("005:"));
    EXPECT_TRUE(a->next().startsWith("050:Krachberg: Jeder Zug hat 1 Sekunde."));
    EXPECT_EQ(a->next(), hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: Anna, noch 0,5 Sekunden für Ihren Schuss!"))));
    const QByteArray skipped = a->next();
    EXPECT_EQ(skipped, stateMessage(THostCode::NextMove));
    EXPECT_EQ(m_host.spiel().Turn, 2);
    EXPECT_EQ(a->next(), hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: Anna hat zu lange gebraucht und wird übersprungen."))));
}

// A player that takes nothing from its connection is dropped once too much waits for it, and
// leaves like one that closed; the others go on receiving.
TEST_F(HostAdapterTest, APlayerThatStopsReadingIsDroppedAndLeaves)
{
    std::unique_ptr<TTestClient> a, b;
    joinTwo(a, b);
    a->stopReading();
    for (int round = 0; round < 1000 && m_host.clients().Count == 2; ++round) {
        for (int n = 0; n < 100; ++n)
            m_host.newLandscape();
        // What the network took lets the queue grow; a disconnect comes as an event.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return m_host.clients().Count == 1; }, TTestClient::WaitMs));
    EXPECT_EQ(m_host.clients().Items[1].NickName, QString("Ben"));
    EXPECT_FALSE(m_host.spiel().Players[1].Active);

    QByteArray message;
    for (int skipped = 0; skipped < 200000; ++skipped) {
        message = b->next();
        if (!message.startsWith("100:"))
            break;
    }
    EXPECT_EQ(message, stateMessage(THostCode::WaitForPlayers));
}

// Over TCP a break during a game keeps the player's gun, and a new connection with its nick
// name takes it back: the adapter carries the welcomes and the state of the running game,
// and tells the session of each acknowledged welcome, so that the time to answer starts.
TEST_F(HostAdapterTest, ABrokenConnectionComesBackOverTcp)
{
    m_host.setRejoinTime(90);
    std::unique_ptr<TTestClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1");
    EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
    EXPECT_TRUE(nextIsState(*b, THostCode::NextMove));

    b->abort();
    EXPECT_EQ(a->next(), hostMessage(THostCode::Chat, toWire(QStringLiteral(
                                                         "Krachberg: Ben ist vorerst weg und kann innerhalb von 90 Sekunden zurückkommen."))));
    auto back = connect();
    EXPECT_EQ(back->next(), QByteArray("999:3,3"));
    back->send("003-002:Ben");
    EXPECT_EQ(back->next(), QByteArray("001:3,2"));
    back->send("003-001:Ben");
    EXPECT_TRUE(nextIsState(*back, THostCode::NextMove));
    const QByteArray backLine = hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: Ben ist wieder da.")));
    EXPECT_EQ(back->next(), backLine);
    EXPECT_EQ(a->next(), backLine);
    EXPECT_EQ(m_host.clients().PlayerOf(3), 2);

    // A connection that says nothing is still closed once its time is over, counted from its
    // welcome's acknowledgement, which loopback gives at once.
    auto silent = connect();
    EXPECT_EQ(silent->next(), QByteArray("999:4,3"));
    const auto answerTimeRuns = [&] {
        const std::optional<TSessionTime> wake = THostTestAccess::session(m_host).nextWake();
        return wake && *wake <= THostTestAccess::now(m_host) + WelcomeAnswerMs;
    };
    EXPECT_TRUE(waitUntil(answerTimeRuns, TTestClient::WaitMs)) << "the welcome's acknowledgement did not reach the session";
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

// A player who came by a relay: the host takes the connected socket as one of its own, the
// game runs on it as on an accepted one, and its player's address is the one the relay saw.
TEST_F(HostAdapterTest, ARelayedConnectionIsAPlayerWithTheAddressTheRelaySaw)
{
    QTcpServer relay;
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    TTestClient player(relay.serverPort());
    ASSERT_TRUE(waitUntil([&] { return relay.hasPendingConnections(); }));
    QTcpSocket* hostSide = relay.nextPendingConnection();
    hostSide->setParent(nullptr);
    m_host.adoptRelayed(hostSide, QHostAddress(QStringLiteral("198.51.100.7")));

    EXPECT_EQ(player.next(), QByteArray("001:1,1"));
    player.send("001-001:Fern");
    EXPECT_TRUE(nextIsState(player, THostCode::WaitForPlayers));
    TServerSocket& sockets = THostTestAccess::socket(m_host);
    ASSERT_EQ(sockets.connectionCount(), 1);
    EXPECT_EQ(sockets.peerAddress(1), QStringLiteral("198.51.100.7"));
    EXPECT_EQ(sockets.localAddress(1), QStringLiteral("127.0.0.1")) << "the host's own end, as for any";
    // An accepted one keeps its peer's own address.
    std::unique_ptr<TTestClient> local = join("Nah");
    EXPECT_EQ(sockets.peerAddress(2), QStringLiteral("127.0.0.1"));

    player.abort();
    EXPECT_TRUE(waitUntil([&] { return sockets.connectionCount() == 1; }));
    EXPECT_TRUE(sockets.peerAddress(1).isEmpty());
}
