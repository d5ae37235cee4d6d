#include "tests/netfault/NetFaultTest.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace krachberg::netfault {
namespace {

class Harness : public NetFaultTest {};

// The tests here are only as good as their faults: a dropped port must really get nothing
// either way, while its connection stays open, and get everything once the drop is lifted.
TEST_F(Harness, ADroppedPortGetsNothingEitherWayUntilTheDropIsLifted)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* accepted = server.nextPendingConnection();
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));

    QString why;
    ASSERT_TRUE(dropPort(*m_ns, client.localPort(), &why)) << why.toStdString();
    client.write("ping");
    accepted->write("pong");
    // Both were sent, and both were dropped on the way in.
    ASSERT_TRUE(waitUntil([&] {
        const QList<std::int64_t> drops = m_ns->counters("inet", "vanish", "in");
        return drops.size() == 2 && drops.at(0) > 0 && drops.at(1) > 0;
    })) << "no packet was dropped";
    EXPECT_EQ(accepted->bytesAvailable(), 0);
    EXPECT_EQ(client.bytesAvailable(), 0);
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);

    ASSERT_TRUE(liftDrop(*m_ns, &why)) << why.toStdString();
    ASSERT_TRUE(waitUntil([&] { return accepted->bytesAvailable() >= 4 && client.bytesAvailable() >= 4; }));
    EXPECT_EQ(accepted->readAll(), "ping");
    EXPECT_EQ(client.readAll(), "pong");
}

// Nothing that the test does in its namespace reaches the machine's own network: a fresh one
// has nothing but lo.
TEST_F(Harness, TheNamespaceHasOnlyItsOwnLoopback)
{
    const QString ip = toolPath(QStringLiteral("ip"));
    if (ip.isEmpty())
        GTEST_SKIP() << "ip is not installed (tools/setup installs iproute2)";
    QString links;
    ASSERT_TRUE(m_ns->run(ip, {"-o", "link", "show"}, &links)) << links.toStdString();
    EXPECT_EQ(links.count('\n'), 0) << links.toStdString();
    EXPECT_TRUE(links.contains(QStringLiteral(": lo: <LOOPBACK,UP"))) << links.toStdString();
}

} // namespace
} // namespace krachberg::netfault
