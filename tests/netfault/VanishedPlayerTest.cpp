#include "tests/netfault/NetFaultTest.h"
#include "tests/support/Program.h"
#include "tests/netfault/RawPlayer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace krachberg::netfault {
namespace {

using test::TProgram;

// What happens while the host has not yet found out that the player on turn is gone.
struct TVanishCase {
    const char* name;
    // Another player chats meanwhile: the host has data for the vanished player that is never
    // acknowledged, which keep-alive alone would wait out for a quarter of an hour.
    bool chatMeanwhile;
};

void PrintTo(const TVanishCase& c, std::ostream* out)
{
    *out << c.name;
}

class VanishedPlayer : public NetFaultTest, public testing::WithParamInterface<TVanishCase> {};

// A dedicated host and three raw players, Anna's turn; then Anna's machine vanishes without a
// word. The host must find out that she is gone, keep her gun for her to come back (its
// default grace period) and give the turn on at once.
TEST_P(VanishedPlayer, TheHostFindsHerGoneAndTheGameGoesOn)
{
    TProgram host({"--server", "--port", "0", "--seed", "5", "--mode", "turns"});
    const std::uint16_t port = host.listeningPort(DefaultWaitMs);
    ASSERT_NE(port, 0) << host.lines().join('\n').toStdString();

    TRawPlayer anna(port);
    TRawPlayer ben(port);
    TRawPlayer carl(port);
    const char* nicks[] = {"Anna", "Ben", "Carl"};
    TRawPlayer* players[] = {&anna, &ben, &carl};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(nicks[i]);
        ASSERT_TRUE(players[i]->isConnected());
        const QByteArray slot = QByteArray::number(i + 1);
        ASSERT_EQ(players[i]->takeFirst("001:", DefaultWaitMs), "001:" + slot + ',' + slot);
        players[i]->send("00" + slot + "-001:" + nicks[i]);
        // Each nick name is in before the next player says his: one message per read.
        ASSERT_FALSE(host.waitForLine(QRegularExpression("^nick name " + slot + ": "), DefaultWaitMs).isEmpty());
    }
    ASSERT_FALSE(anna.takeFirst("003:", DefaultWaitMs).isEmpty());
    anna.send("001-010:1");
    for (TRawPlayer* p : players)
        ASSERT_EQ(turnOf(p->takeFirst("005:", DefaultWaitMs)), 1);

    QString why;
    ASSERT_TRUE(dropPort(*m_ns, anna.localPort(), &why)) << why.toStdString();
    QElapsedTimer sinceVanished;
    sinceVanished.start();
    if (GetParam().chatMeanwhile) {
        ben.send("002-050:Ben: Anna?");
        const QByteArray chat = "050:Ben: Anna?";
        ASSERT_EQ(carl.takeFirst([&](const QByteArray& m) { return m == chat; }, DefaultWaitMs), chat);
    }

    const QString gone = host.waitForLine(QRegularExpression("^gone 1: slot 1 \\(Anna\\)"), VanishedPeerFoundMs);
    const qint64 foundMs = sinceVanished.elapsed();
    ASSERT_FALSE(gone.isEmpty()) << "the host did not notice within " << VanishedPeerFoundMs << " ms:\n"
                                  << host.lines().join('\n').toStdString();
    reportDuration("vanished_player_found_after_ms", foundMs);
    const QList<std::int64_t> drops = m_ns->counters("inet", "vanish", "in");
    ASSERT_EQ(drops.size(), 2);
    EXPECT_GT(drops.at(1), 0) << "nothing the host sent to the vanished player was dropped";

    // The game goes on: the turn has passed to Ben, and his shot reaches Carl.
    for (TRawPlayer* p : {&ben, &carl})
        EXPECT_EQ(turnOf(p->takeFirst("005:", DefaultWaitMs)), 2);
    ben.send("002-020:2,45,60");
    const QByteArray after = carl.takeFirst(
        [](const QByteArray& m) { return m.startsWith("005:") || m.startsWith("006:"); }, DefaultWaitMs);
    EXPECT_EQ(after.size(), StateMessageLength) << "no state after Ben's shot";
    EXPECT_FALSE(host.waitForLine(QRegularExpression("^shot 2: slot 2, angle 45, speed 60"), DefaultWaitMs).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, VanishedPlayer,
                         testing::Values(TVanishCase{"Silent", false}, TVanishCase{"WhileOthersChat", true}),
                         [](const testing::TestParamInfo<TVanishCase>& info) { return info.param.name; });

} // namespace
} // namespace krachberg::netfault
