#include "TestClient.h"

#include "toolkit/KeepAlive.h"
#include "toolkit/ServerSocket.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>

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
        ASSERT_TRUE(m_ss.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QObject::connect(&m_ss, &TServerSocket::clientConnect, &m_ss,
                         [this](TConnectionId id) { m_accepted.append(id); });
        QObject::connect(&m_ss, &TServerSocket::clientRead, &m_ss,
                         [this](TConnectionId, const QByteArray& message) { m_reads.append(message); });
    }

    // A peer and the host's end of its connection.
    std::unique_ptr<TTestClient> accept(TServerConnection& connection)
    {
        const qsizetype before = m_accepted.size();
        auto peer = std::make_unique<TTestClient>(m_ss.port());
        EXPECT_TRUE(waitUntil([&] { return m_accepted.size() > before; }, TTestClient::WaitMs));
        if (m_accepted.size() > before)
            connection = m_ss.connection(m_accepted.back());
        return peer;
    }

    TServerSocket m_ss;
    QList<TConnectionId> m_accepted;
    QList<QByteArray> m_reads;
};

} // namespace

TEST(DottedIPv4, ShowsIPv4AndMappedAddressesInDottedForm)
{
    EXPECT_EQ(dottedIPv4(QHostAddress("127.0.0.1")), QString("127.0.0.1"));
    EXPECT_EQ(dottedIPv4(QHostAddress("192.168.10.2")), QString("192.168.10.2"));
    EXPECT_EQ(dottedIPv4(QHostAddress("::ffff:10.1.2.3")), QString("10.1.2.3"));
    EXPECT_EQ(dottedIPv4(QHostAddress("::1")), QString());
    EXPECT_EQ(dottedIPv4(QHostAddress()), QString());
}

TEST_F(ServerSocketTest, EachSendArrivesAsItWasSentAndTheAddressIsTheHostsEnd)
{
    TServerConnection connection;
    auto peer = accept(connection);
    ASSERT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.localAddress(), QString("127.0.0.1"));

    const QByteArray withZero("050:\0\0\xFF", 7);
    connection.send("001:1,1");
    EXPECT_EQ(peer->next(), QByteArray("001:1,1"));
    connection.send(withZero);
    EXPECT_EQ(peer->next(), withZero);
}

// A read takes everything that is waiting: two sends that are both there by then are one
// message, as the game has always taken them.
TEST_F(ServerSocketTest, AReadTakesAllWaitingBytesAsOneMessage)
{
    TServerConnection connection;
    auto peer = accept(connection);
    peer->send("001-050:a");
    peer->send("001-050:b");
    ASSERT_TRUE(waitUntil([&] { return !m_reads.isEmpty(); }, TTestClient::WaitMs));
    // A send after the first read is read on its own; nothing came between.
    peer->send("001-050:c");
    ASSERT_TRUE(waitUntil([&] { return m_reads.size() >= 2; }, TTestClient::WaitMs));
    EXPECT_EQ(m_reads, (QList<QByteArray>{"001-050:a001-050:b", "001-050:c"}));
}

TEST_F(ServerSocketTest, AGoneConnectionTakesSendsAndClosesWithoutEffect)
{
    QSignalSpy disconnects(&m_ss, &TServerSocket::clientDisconnect);
    TServerConnection connection;
    auto peer = accept(connection);
    peer->close();
    ASSERT_TRUE(waitUntil([&] { return disconnects.count() == 1; }, TTestClient::WaitMs));
    EXPECT_EQ(disconnects.at(0).at(0).value<TConnectionId>(), connection.id());
    // The connection object is released after the handler: let that happen.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(connection.isOpen());
    connection.send("001:1,1");
    connection.close();
    EXPECT_EQ(connection.localAddress(), QString());
    EXPECT_EQ(m_ss.connectionCount(), 0);

    TServerConnection none;
    none.send("x");
    none.close();
    EXPECT_FALSE(none.isOpen());
}

TEST(ServerSocket, AConnectionOutlivingItsSocketDoesNothing)
{
    TServerConnection connection;
    std::unique_ptr<TTestClient> peer;
    {
        TServerSocket ss;
        ASSERT_TRUE(ss.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QSignalSpy connects(&ss, &TServerSocket::clientConnect);
        peer = std::make_unique<TTestClient>(ss.port());
        ASSERT_TRUE(waitUntil([&] { return connects.count() == 1; }, TTestClient::WaitMs));
        connection = ss.connection(connects.at(0).at(0).value<TConnectionId>());
        ASSERT_TRUE(connection.isOpen());
    }
    EXPECT_FALSE(connection.isOpen());
    connection.send("001:1,1");
    connection.close();
    EXPECT_EQ(connection.localAddress(), QString());
    EXPECT_TRUE(peer->waitClosedByHost());
}

// The host closes a connection right after its last message: the message must still arrive,
// and the host hears nothing of its own close.
TEST_F(ServerSocketTest, CloseFromTheHostDeliversWhatWasSentAndRaisesNoDisconnect)
{
    QSignalSpy disconnects(&m_ss, &TServerSocket::clientDisconnect);
    TServerConnection connection;
    auto peer = accept(connection);
    connection.send("001:-1,-1");
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(peer->next(), QByteArray("001:-1,-1"));
    EXPECT_TRUE(peer->waitClosedByHost());
    // A peer that closes later is heard of; the host's own close, which came first, is not.
    TServerConnection later;
    auto other = accept(later);
    other->close();
    ASSERT_TRUE(waitUntil([&] { return disconnects.count() >= 1; }, TTestClient::WaitMs));
    EXPECT_EQ(disconnects.count(), 1);
    EXPECT_EQ(disconnects.at(0).at(0).value<TConnectionId>(), later.id());
}

// A peer that reads nothing must not make the host keep every message for it. Nobody hears of
// the drop inside the send that caused it, since a send to all is still going on then.
TEST_F(ServerSocketTest, APeerThatDoesNotReadIsDroppedOnceTheQueueIsFull)
{
    QSignalSpy disconnects(&m_ss, &TServerSocket::clientDisconnect);
    TServerConnection connection;
    auto peer = accept(connection);
    peer->stopReading();

    const QByteArray message(251, 'x');
    const int rounds = 400;
    int sent = 0;
    for (int round = 0; round < rounds && connection.isOpen(); ++round) {
        for (int n = 0; n < 1000 && connection.isOpen(); ++n, ++sent)
            connection.send(message);
        EXPECT_EQ(disconnects.count(), 0);
        // What the network took lets the queue grow; the test checks between rounds.
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(connection.isOpen()) << "still open after " << sent << " messages";
    ASSERT_TRUE(waitUntil([&] { return disconnects.count() == 1; }, TTestClient::WaitMs));
    EXPECT_EQ(disconnects.at(0).at(0).value<TConnectionId>(), connection.id());
}

TEST_F(ServerSocketTest, EveryConnectionFindsAVanishedPeerWithinThirtySeconds)
{
    TServerConnection connection;
    auto peer = accept(connection);
    const qintptr descriptor = m_ss.descriptor(connection.id());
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
    EXPECT_EQ(option(IPPROTO_TCP, TCP_THIN_LINEAR_TIMEOUTS), 1);
    EXPECT_EQ(m_ss.descriptor(0), -1);
}

TEST(ServerSocket, ListenOnATakenPortTellsWhy)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress(QHostAddress::LocalHost), 0));
    TServerSocket ss;
    EXPECT_FALSE(ss.listen(QHostAddress(QHostAddress::LocalHost), taken.serverPort()));
    EXPECT_FALSE(ss.isListening());
    EXPECT_FALSE(ss.errorString().isEmpty());
    EXPECT_EQ(ss.listenErrorText(),
              QStringLiteral("Windows socket error: %1 (10048), on API 'bind'").arg(ss.errorString()));
}

// A peer that sends far more than the host takes at once: no read is larger than the cap,
// and every byte still arrives, in order.
TEST_F(ServerSocketTest, AReadIsNeverLargerThanTheReadBufferCap)
{
    TServerConnection connection;
    auto peer = accept(connection);
    ASSERT_TRUE(connection.isOpen());
    QByteArray flood(4 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<char>(i * 7 % 251);
    peer->send(flood);
    qsizetype got = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            got = 0;
            for (const QByteArray& read : m_reads)
                got += read.size();
            return got >= flood.size();
        },
        TTestClient::WaitMs));
    QByteArray whole;
    for (const QByteArray& read : m_reads) {
        EXPECT_LE(read.size(), TServerSocket::ReadBufferCap);
        whole += read;
    }
    EXPECT_GT(m_reads.size(), flood.size() / TServerSocket::ReadBufferCap - 1);
    EXPECT_TRUE(whole == flood);
}
