#include "HostProcess.h"
#include "TestClient.h"

#include "protocol/Messages.h"
#include "tests/support/Wait.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace krachberg;

namespace {

// The dedicated host needs about ten descriptors of its own; a few more leave room for a
// handful of connections only.
constexpr int DescriptorLimit = 16;
constexpr int Flood = 30;
constexpr int RecoverMs = 10000;

} // namespace

// Out of descriptors, accepting fails. The host says so once, keeps the players it has and
// takes new connections again as soon as descriptors are free.
TEST(AcceptError, TheHostAcceptsAgainOnceDescriptorsAreFree)
{
    THostProcess host({"--port", "0", "--turn-time", "0"}, DescriptorLimit);
    const quint16 port = host.port();
    ASSERT_NE(port, 0) << host.lines().join('\n').toStdString();

    TTestClient anna(port);
    ASSERT_EQ(anna.next(), QByteArray("001:1,1"));
    anna.send("001-001:Anna");
    ASSERT_TRUE(anna.next().startsWith("002:"));

    // Connections that come and go at once, more than the host has descriptors for.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int n = 0; n < Flood; ++n) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(flood.begin(), flood.end(),
                           [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    }));
    EXPECT_FALSE(host.waitForLine(QStringLiteral("^accept failed: .+; accepting again as soon as it works$")).isEmpty())
        << host.lines().join('\n').toStdString();
    for (const auto& s : flood)
        s->abort();
    flood.clear();

    // Once the host has let the flood go, a newcomer is welcomed and Anna is still there.
    TTestClient ben(port);
    QByteArray welcome;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (ben.pending() > 0)
                welcome = ben.next();
            return !welcome.isEmpty();
        },
        RecoverMs))
        << host.lines().join('\n').toStdString();
    ASSERT_TRUE(welcome.startsWith("001:")) << welcome.toStdString();
    ben.Prefix = welcomePrefix(welcome.sliced(4));
    ben.send(playerMessage(ben.Prefix, TPlayerCode::NickName, "Ben"));
    ASSERT_TRUE(waitUntil([&] { return !host.linesMatching(QStringLiteral("^nick name \\d+: Ben$")).isEmpty(); }));
    anna.send("001-050:Anna: noch da");
    EXPECT_FALSE(host.waitForLine(QStringLiteral("^chat 1: Anna: noch da$")).isEmpty());
    EXPECT_TRUE(anna.isConnected());
    EXPECT_TRUE(host.linesMatching(QStringLiteral("^leave 1:")).isEmpty());
    // One line for each run of failures, not one for each try.
    EXPECT_LE(host.linesMatching(QStringLiteral("^accept failed: ")).size(), Flood);
    EXPECT_FALSE(host.linesMatching(QStringLiteral("^accept failed: Too many open files;")).isEmpty());
}
