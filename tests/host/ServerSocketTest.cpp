#include "TestClient.h"

#include "toolkit/KeepAlive.h"
#include "toolkit/ServerSocket.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace krachberg;

namespace {

class ServerSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ss.Listen(QHostAddress(QHostAddress::LocalHost), 0));
        QObject::connect(&ss, &TServerSocket::ClientConnect, &ss,
                         [this](TConnectionId id) { accepted.append(id); });
        QObject::connect(&ss, &TServerSocket::ClientRead, &ss,
                         [this](TConnectionId, const QByteArray& message) { reads.append(message); });
    }

    // A peer and the host's end of its connection.
    std::unique_ptr<TTestClient> Accept(TServerConnection& connection)
    {
        const qsizetype before = accepted.size();
        auto peer = std::make_unique<TTestClient>(ss.Port());
        EXPECT_TRUE(waitUntil([&] { return accepted.size() > before; }, TTestClient::WaitMs));
        if (accepted.size() > before)
            connection = ss.Connection(accepted.back());
        return peer;
    }

    TServerSocket ss;
    QList<TConnectionId> accepted;
    QList<QByteArray> reads;
};

} // namespace

TEST(DottedIPv4, ShowsIPv4AndMappedAddressesInDottedForm)
{
    EXPECT_EQ(DottedIPv4(QHostAddress("127.0.0.1")), QString("127.0.0.1"));
    EXPECT_EQ(DottedIPv4(QHostAddress("192.168.10.2")), QString("192.168.10.2"));
    EXPECT_EQ(DottedIPv4(QHostAddress("::ffff:10.1.2.3")), QString("10.1.2.3"));
    EXPECT_EQ(DottedIPv4(QHostAddress("::1")), QString());
    EXPECT_EQ(DottedIPv4(QHostAddress()), QString());
}

TEST_F(ServerSocketTest, EachSendArrivesAsItWasSentAndTheAddressIsTheHostsEnd)
{
    TServerConnection connection;
    auto peer = Accept(connection);
    ASSERT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.LocalAddress(), QString("127.0.0.1"));

    const QByteArray withZero("050:\0\0\xFF", 7);
    connection.Send("001:1,1");
    EXPECT_EQ(peer->Next(), QByteArray("001:1,1"));
    connection.Send(withZero);
    EXPECT_EQ(peer->Next(), withZero);
}

// A read takes everything that is waiting: two sends that are both there by then are one
// message, as the game has always taken them.
TEST_F(ServerSocketTest, AReadTakesAllWaitingBytesAsOneMessage)
{
    TServerConnection connection;
    auto peer = Accept(connection);
    peer->Send("001-050:a");
    peer->Send("001-050:b");
    ASSERT_TRUE(waitUntil([&] { return !reads.isEmpty(); }, TTestClient::WaitMs));
    // A send after the first read is read on its own; nothing came between.
    peer->Send("001-050:c");
    ASSERT_TRUE(waitUntil([&] { return reads.size() >= 2; }, TTestClient::WaitMs));
    EXPECT_EQ(reads, (QList<QByteArray>{"001-050:a001-050:b", "001-050:c"}));
}

TEST_F(ServerSocketTest, AGoneConnectionTakesSendsAndClosesWithoutEffect)
{
    QSignalSpy disconnects(&ss, &TServerSocket::ClientDisconnect);
    TServerConnection connection;
    auto peer = Accept(connection);
    peer->Close();
    ASSERT_TRUE(waitUntil([&] { return disconnects.count() == 1; }, TTestClient::WaitMs));
    EXPECT_EQ(disconnects.at(0).at(0).value<TConnectionId>(), connection.Id());
    // The connection object is released after the handler: let that happen.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(connection.IsOpen());
    connection.Send("001:1,1");
    connection.Close();
    EXPECT_EQ(connection.LocalAddress(), QString());
    EXPECT_EQ(ss.ConnectionCount(), 0);

    TServerConnection none;
    none.Send("x");
    none.Close();
    EXPECT_FALSE(none.IsOpen());
}

TEST(ServerSocket, AConnectionOutlivingItsSocketDoesNothing)
{
    TServerConnection connection;
    std::unique_ptr<TTestClient> peer;
    {
        TServerSocket ss;
        ASSERT_TRUE(ss.Listen(QHostAddress(QHostAddress::LocalHost), 0));
        QSignalSpy connects(&ss, &TServerSocket::ClientConnect);
        peer = std::make_unique<TTestClient>(ss.Port());
        ASSERT_TRUE(waitUntil([&] { return connects.count() == 1; }, TTestClient::WaitMs));
        connection = ss.Connection(connects.at(0).at(0).value<TConnectionId>());
        ASSERT_TRUE(connection.IsOpen());
    }
    EXPECT_FALSE(connection.IsOpen());
    connection.Send("001:1,1");
    connection.Close();
    EXPECT_EQ(connection.LocalAddress(), QString());
    EXPECT_TRUE(peer->WaitClosedByHost());
}

// The host closes a connection right after its last message: the message must still arrive,
// and the host hears nothing of its own close.
TEST_F(ServerSocketTest, CloseFromTheHostDeliversWhatWasSentAndRaisesNoDisconnect)
{
    QSignalSpy disconnects(&ss, &TServerSocket::ClientDisconnect);
    TServerConnection connection;
    auto peer = Accept(connection);
    connection.Send("001:-1,-1");
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(peer->Next(), QByteArray("001:-1,-1"));
    EXPECT_TRUE(peer->WaitClosedByHost());
    // A peer that closes later is heard of; the host's own close, which came first, is not.
    TServerConnection later;
    auto other = Accept(later);
    other->Close();
    ASSERT_TRUE(waitUntil([&] { return disconnects.count() >= 1; }, TTestClient::WaitMs));
    EXPECT_EQ(disconnects.count(), 1);
    EXPECT_EQ(disconnects.at(0).at(0).value<TConnectionId>(), later.Id());
}

// A peer that reads nothing must not make the host keep every message for it. Nobody hears of
// the drop inside the send that caused it, since a send to all is still going on then.
TEST_F(ServerSocketTest, APeerThatDoesNotReadIsDroppedOnceTheQueueIsFull)
{
    QSignalSpy disconnects(&ss, &TServerSocket::ClientDisconnect);
    TServerConnection connection;
    auto peer = Accept(connection);
    peer->StopReading();

    const QByteArray message(251, 'x');
    const int rounds = 400;
    int sent = 0;
    for (int round = 0; round < rounds && connection.IsOpen(); ++round) {
        for (int n = 0; n < 1000 && connection.IsOpen(); ++n, ++sent)
            connection.Send(message);
        EXPECT_EQ(disconnects.count(), 0);
        QTest::qWait(1);
    }
    ASSERT_FALSE(connection.IsOpen()) << "still open after " << sent << " messages";
    ASSERT_TRUE(waitUntil([&] { return disconnects.count() == 1; }, TTestClient::WaitMs));
    EXPECT_EQ(disconnects.at(0).at(0).value<TConnectionId>(), connection.Id());
}

TEST_F(ServerSocketTest, EveryConnectionFindsAVanishedPeerWithinThirtySeconds)
{
    TServerConnection connection;
    auto peer = Accept(connection);
    const qintptr descriptor = ss.Descriptor(connection.Id());
    ASSERT_GE(descriptor, 0);
    auto option = [descriptor](int level, int name) {
        int value = -1;
        socklen_t length = sizeof value;
        EXPECT_EQ(::getsockopt(static_cast<int>(descriptor), level, name, &value, &length), 0);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), KeepAliveIdleS);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), KeepAliveIntervalS);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), KeepAliveProbes);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), UserTimeoutMs);
    EXPECT_EQ(ss.Descriptor(0), -1);
}

TEST(ServerSocket, ListenOnATakenPortTellsWhy)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress(QHostAddress::LocalHost), 0));
    TServerSocket ss;
    EXPECT_FALSE(ss.Listen(QHostAddress(QHostAddress::LocalHost), taken.serverPort()));
    EXPECT_FALSE(ss.IsListening());
    EXPECT_FALSE(ss.ErrorString().isEmpty());
    EXPECT_EQ(ss.ListenErrorText(),
              QStringLiteral("Windows socket error: %1 (10048), on API 'bind'").arg(ss.ErrorString()));
}
