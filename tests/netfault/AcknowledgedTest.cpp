#include "tests/netfault/NetFaultTest.h"

#include "toolkit/SendQueue.h"
#include "toolkit/ServerSocket.h"

#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace krachberg::netfault {
namespace {

class Acknowledged : public NetFaultTest {};

// What the host writes counts as unacknowledged until the peer's TCP has it: while the
// peer's packets are dropped it stays so (TCP retransmits it meanwhile), and once they pass
// again the listening socket tells that the peer has everything.
TEST_F(Acknowledged, WrittenBytesCountUntilThePeersTcpHasThem)
{
    TServerSocket server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QSignalSpy connected(&server, &TServerSocket::clientConnect);
    QSignalSpy acknowledged(&server, &TServerSocket::acknowledged);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }));
    const TConnectionId id = connected.at(0).at(0).value<TConnectionId>();
    EXPECT_EQ(server.unacknowledged(id), 0);
    EXPECT_EQ(unacknowledgedBytes(-1), -1);
    EXPECT_EQ(server.unacknowledged(id + 1), -1) << "no such connection";

    QString why;
    ASSERT_TRUE(dropPort(*m_ns, server.port(), &why)) << why.toStdString();
    const QByteArray welcome("001:1,1");
    server.send(id, welcome);
    server.watchAcknowledged(id);
    EXPECT_EQ(server.unacknowledged(id), welcome.size());
    // The welcome and two retransmissions dropped (what the host sends leaves from its port):
    // the peer had every chance, and still has nothing.
    ASSERT_TRUE(waitUntil([&] {
        const QList<std::int64_t> dropped = m_ns->counters("inet", "vanish", "in");
        return dropped.size() == 2 && dropped.at(0) >= 3;
    }));
    EXPECT_EQ(acknowledged.size(), 0);
    EXPECT_EQ(server.unacknowledged(id), welcome.size());
    EXPECT_EQ(peer.bytesAvailable(), 0);

    ASSERT_TRUE(liftDrop(*m_ns, &why)) << why.toStdString();
    ASSERT_TRUE(waitUntil([&] { return acknowledged.size() == 1; })) << "not told within " << DefaultWaitMs << " ms";
    EXPECT_EQ(acknowledged.at(0).at(0).value<TConnectionId>(), id);
    EXPECT_EQ(server.unacknowledged(id), 0);
    ASSERT_TRUE(waitUntil([&] { return peer.bytesAvailable() == welcome.size(); }));

    // Told once per watch; a connection that goes first is not told.
    server.send(id, welcome);
    server.watchAcknowledged(id);
    ASSERT_TRUE(waitUntil([&] { return acknowledged.size() == 2; }));
    ASSERT_TRUE(dropPort(*m_ns, server.port(), &why)) << why.toStdString();
    server.send(id, welcome);
    server.watchAcknowledged(id);
    server.close(id);
    QSignalSpy polled(&server, &TServerSocket::acknowledged);
    QTest::qWait(3 * TServerSocket::AcknowledgedPollMs);
    EXPECT_EQ(polled.size(), 0);
}

} // namespace
} // namespace krachberg::netfault
