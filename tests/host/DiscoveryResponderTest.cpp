#include "HostFixture.h"

#include "host/DiscoveryResponder.h"
#include "model/Spiel.h"
#include "protocol/Discovery.h"
#include "tests/support/Wait.h"
#include "toolkit/GameSearch.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

// A host on loopback and its answers to searches on a UDP port of the system's choice on
// loopback too; the queries go straight to that port.
class DiscoveryResponderTest : public HostAdapterTest {
protected:
    void SetUp() override
    {
        HostAdapterTest::SetUp();
        ASSERT_TRUE(m_responder.start(QHostAddress(QHostAddress::LocalHost), 0));
        ASSERT_NE(m_responder.port(), 0);
    }

    // Sends the datagrams from asker and takes what came back by a positive sign: the answer
    // to a padded query sent after them from another sender (another loopback address) has
    // arrived.
    QList<QByteArray> answersTo(QUdpSocket& asker, const QList<QByteArray>& datagrams)
    {
        for (const QByteArray& datagram : datagrams)
            asker.writeDatagram(datagram, QHostAddress::LocalHost, m_responder.port());
        QUdpSocket witness;
        EXPECT_TRUE(witness.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        // A flood may fill the host's receive buffer, and then the witness's query is lost too:
        // it asks again until it has its answer.
        bool answered = false;
        for (int k = 0; k < 50 && !answered; ++k) {
            witness.writeDatagram(discoveryQuery(), QHostAddress::LocalHost, m_responder.port());
            answered = waitUntil([&] { return witness.hasPendingDatagrams(); }, 200);
        }
        EXPECT_TRUE(answered) << "the witness got no answer";
        QList<QByteArray> answers;
        while (asker.hasPendingDatagrams())
            answers.append(asker.receiveDatagram().data());
        return answers;
    }

    QString m_name = QStringLiteral("Prüfstand");
    TDiscoveryResponder m_responder{[this] { return announcementOf(m_host, m_name); }};
};

TEST_F(DiscoveryResponderTest, ASearchFindsTheHostWithItsPortNameAndPlayers)
{
    TGameSearch search;
    ASSERT_TRUE(search.open(QHostAddress(QHostAddress::LocalHost)));
    search.query({QHostAddress(QHostAddress::LocalHost)}, m_responder.port());
    ASSERT_TRUE(waitUntil([&] { return search.found().games().size() == 1; }));
    TFoundGame found = search.found().games().front();
    EXPECT_EQ(found.address, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(found.ipv4);
    EXPECT_EQ(found.game.port, m_host.port());
    EXPECT_EQ(found.game.name, m_name);
    EXPECT_EQ(found.game.gameMode, TGameMode::TakeTurns);
    EXPECT_EQ(found.game.players, 0);
    EXPECT_EQ(found.game.free, 10);
    EXPECT_FALSE(found.game.running);
    EXPECT_EQ(found.game.hostId, m_responder.hostId());

    // The answer tells the host as it is at the query.
    std::unique_ptr<TTestClient> a;
    std::unique_ptr<TTestClient> b;
    joinTwo(a, b);
    a->send(a->Prefix + "010:1");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    search.query({QHostAddress(QHostAddress::LocalHost)}, m_responder.port());
    ASSERT_TRUE(waitUntil([&] { return search.found().games().front().game.players == 2; }));
    found = search.found().games().front();
    EXPECT_EQ(found.game.free, 8);
    EXPECT_TRUE(found.game.running);
    EXPECT_EQ(search.found().games().size(), 1) << "one host, one entry";
}

// Nothing a forged sender can send brings back more bytes than it sent, and a flood brings a
// few answers and changes nothing of the host's game.
TEST_F(DiscoveryResponderTest, AForgedFloodGetsNoAmplificationAndLeavesTheGamesAlone)
{
    std::unique_ptr<TTestClient> a;
    std::unique_ptr<TTestClient> b;
    joinTwo(a, b);
    const QByteArray stateBefore = state();

    QUdpSocket small;
    ASSERT_TRUE(small.bind(QHostAddress::LocalHost, 0));
    const QByteArray bare = discoveryQuery().first(13);
    ASSERT_TRUE(isDiscoveryQuery(bare));
    EXPECT_EQ(answersTo(small, {bare, QByteArray("KRACHBERG? 1\n") + QByteArray(40, '.')}), QList<QByteArray>())
        << "a query smaller than the answer gets none";

    QUdpSocket flood;
    ASSERT_TRUE(flood.bind(QHostAddress::LocalHost, 0));
    QList<QByteArray> queries;
    for (int k = 0; k < 1000; ++k)
        queries.append(discoveryQuery());
    const QList<QByteArray> answers = answersTo(flood, queries);
    EXPECT_GE(answers.size(), 1);
    // Sent within well under a second: one window, or two where it crossed a boundary.
    EXPECT_LE(answers.size(), 2 * TAnswerLimiter::MaxAnswersPerWindow);
    for (const QByteArray& answer : answers)
        EXPECT_LE(answer.size(), DiscoveryQuerySize);

    EXPECT_EQ(m_host.clients().Count, 2);
    EXPECT_FALSE(m_host.gameRunning());
    EXPECT_EQ(state(), stateBefore);
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()}));
    EXPECT_EQ(m_errors, QStringList());
}

// 20 queries a second forged in a lister's address once hid the game from it: the limit
// counted the forged ones too. A sender is an address and a port, and the lister's port is
// its own.
TEST_F(DiscoveryResponderTest, AFloodInTheListersAddressFromAnotherPortLeavesItsAnswers)
{
    QUdpSocket forger;
    ASSERT_TRUE(forger.bind(QHostAddress::LocalHost, 0));
    QList<QByteArray> queries;
    for (int k = 0; k < 100; ++k)
        queries.append(discoveryQuery());
    ASSERT_GE(answersTo(forger, queries).size(), 1);

    TGameSearch lister;
    ASSERT_TRUE(lister.open(QHostAddress(QHostAddress::LocalHost)));
    lister.query({QHostAddress(QHostAddress::LocalHost)}, m_responder.port());
    EXPECT_TRUE(waitUntil([&] { return lister.found().games().size() == 1; }, 2000))
        << "the same address's flood from another port used up the lister's answers";
}

// A burst larger than one wake-up's reading all arrives, over the following turns of the
// event loop.
TEST(DiscoverySocket, ABurstLargerThanOneReadingArrivesWhole)
{
    TDiscoverySocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
    int received = 0;
    QObject::connect(&socket, &TDiscoverySocket::received, [&](const QByteArray& datagram, const QHostAddress&, quint16) {
        if (datagram == "burst")
            ++received;
    });
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress::LocalHost, 0));
    const int burst = 3 * TDiscoverySocket::MaxDatagramsPerWakeUp;
    static_assert(3 * TDiscoverySocket::MaxDatagramsPerWakeUp < TDiscoverySocket::MaxDatagramsPerSlice);
    for (int k = 0; k < burst; ++k)
        sender.writeDatagram(QByteArray("burst"), QHostAddress::LocalHost, socket.port());
    EXPECT_TRUE(waitUntil([&] { return received == burst; }, 5000)) << received;

    // A slice's whole budget, and more right after it: what is over the budget waits for the
    // next slice (the system does not wake a socket whose datagrams wait unread), then comes.
    // Sent in two parts, so that the system's buffer holds each.
    received = 0;
    for (int k = 0; k < TDiscoverySocket::MaxDatagramsPerSlice - burst; ++k)
        sender.writeDatagram(QByteArray("burst"), QHostAddress::LocalHost, socket.port());
    ASSERT_TRUE(waitUntil([&] { return received == TDiscoverySocket::MaxDatagramsPerSlice - burst; }, 5000)) << received;
    for (int k = 0; k < burst; ++k)
        sender.writeDatagram(QByteArray("burst"), QHostAddress::LocalHost, socket.port());
    EXPECT_TRUE(waitUntil([&] { return received == TDiscoverySocket::MaxDatagramsPerSlice; }, 5000)) << received;
}

} // namespace
