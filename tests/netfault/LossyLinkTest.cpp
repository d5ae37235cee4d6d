#include "tests/netfault/NetFaultTest.h"
#include "tests/support/Program.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace krachberg::netfault {
namespace {

using test::TProgram;

constexpr int Games = 10;
// The share of packets the link loses each way.
constexpr int LossPercent = 15;
// How long one game may take over the lossy link, from the end of the one before, and all
// of them together. A game between computer players takes a fifth of a second on a link that
// loses nothing and up to about 4 s over this one (ten games 4 to 20 s): every lost packet
// costs a retransmission, some a time-out of a second or more (a lost retransmission).
constexpr int GameMs = 30000;
constexpr int GamesMs = 120000;
// The first connect may lose its SYN more than once (1 s, 2 s, 4 s ...).
constexpr int JoinMs = 30000;

// For a run by hand with another loss: KRACHBERG_NETFAULT_LOSS=30 (percent).
int lossPercent()
{
    bool ok = false;
    const int percent = qEnvironmentVariableIntValue("KRACHBERG_NETFAULT_LOSS", &ok);
    return ok && percent >= 0 && percent <= 100 ? percent : LossPercent;
}

// The games in a host's log that started and then ended. Both computer players ask to start,
// so a game may be started twice, the second start beginning it afresh; and in fire-together
// mode a shot that was on its way when a game ended is fired all the same and ends it once
// more. Neither makes a game of its own.
int finishedGames(const QStringList& lines)
{
    static const QRegularExpression start(QStringLiteral("^start \\d+: turn \\d+$"));
    int finished = 0;
    bool running = false;
    for (const QString& line : lines) {
        if (start.match(line).hasMatch())
            running = true;
        else if (running && line == QStringLiteral("game over")) {
            running = false;
            ++finished;
        }
    }
    return finished;
}

// The host's lines about connections that ended, from the whole log: over a lossy link the
// host's limits for a silent or vanished peer may cut a connection that still lives.
std::string connectionEnds(const TProgram& host)
{
    static const QRegularExpression ended(QStringLiteral("^disconnect \\d+$|no answer to the welcome"));
    return host.lines().filter(ended).join('\n').toStdString();
}

std::string lastLines(const TProgram& program)
{
    constexpr qsizetype Shown = 30;
    const QStringList& lines = program.lines();
    return lines.mid(std::max<qsizetype>(0, lines.size() - Shown)).join('\n').toStdString();
}

// A dedicated host in the test's namespace, two computer players in another, joined by a
// veth pair that loses packets at random both ways. Computer players with --start begin each
// game themselves and leave after --games; the host must frame what retransmission glued
// together, or a game stalls for good.
class LossyLink : public NetFaultTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        NetFaultTest::SetUp();
        if (IsSkipped())
            return;
        QString why;
        m_players = TNetNamespace::make(&why);
        if (!m_players)
            GTEST_SKIP() << why.toStdString();
        if (!joinByVeth(*m_ns, *m_players, &why))
            GTEST_SKIP() << "cannot join two network namespaces: " << why.toStdString();
    }

    // From now on the link between the two namespaces loses packets both ways.
    void makeTheLinkLossy()
    {
        QString why;
        ASSERT_TRUE(makeLossy(*m_ns, *m_players, lossPercent(), &why)) << why.toStdString();
    }

    void TearDown() override
    {
        m_bots.clear();
        m_players.reset();
        NetFaultTest::TearDown();
    }

    std::unique_ptr<TProgram> startBot(std::uint16_t port, const char* nick, const char* seed)
    {
        return std::make_unique<TProgram>(
            QStringList{"--bot", HostAddress, "--port", QString::number(port), "--nick", nick, "--seed", seed,
                        "--start", "--delay", "0", "--games", QString::number(Games)},
            [players = m_players.get()](QProcess& process) { players->placeIn(process); });
    }

    std::unique_ptr<TNetNamespace> m_players;
    std::vector<std::unique_ptr<TProgram>> m_bots;
};

TEST_P(LossyLink, TenGamesBetweenComputerPlayersEachReachGameOver)
{
    TProgram host({"--server", "--port", "0", "--seed", "5", "--mode", GetParam()});
    const std::uint16_t port = host.listeningPort(DefaultWaitMs);
    ASSERT_NE(port, 0) << host.lines().join('\n').toStdString();

    QElapsedTimer total;
    total.start();
    m_bots.push_back(startBot(port, "Anna", "1"));
    ASSERT_FALSE(host.waitForLine(QRegularExpression("^nick name 1: Anna$"), JoinMs).isEmpty())
        << host.lines().join('\n').toStdString();
    m_bots.push_back(startBot(port, "Ben", "2"));
    // The link turns lossy once both have joined: a welcome answered late over it is closed as
    // a silent connection (after 10 seconds, as it should be), which is not what this tests.
    ASSERT_FALSE(host.waitForLine(QRegularExpression("^nick name 2: Ben$"), JoinMs).isEmpty())
        << host.lines().join('\n').toStdString();
    makeTheLinkLossy();

    qint64 longest = 0;
    QElapsedTimer game;
    game.start();
    for (int g = 1; g <= Games; ++g) {
        const int left = static_cast<int>(std::max<qint64>(0, GamesMs - total.elapsed()));
        const bool over = waitUntil([&] { return finishedGames(host.lines()) >= g; }, std::min(GameMs, left));
        ASSERT_TRUE(over) << "game " << g << " did not end after " << game.elapsed() << " ms, "
                          << total.elapsed() << " ms after the start\nconnections that ended:\n"
                          << connectionEnds(host) << "\nthe host's last lines:\n"
                          << lastLines(host) << "\nthe host's errors: " << host.process().readAllStandardError().toStdString()
                          << "\nAnna's last lines:\n" << lastLines(*m_bots.at(0)) << "\nBen's last lines:\n"
                          << lastLines(*m_bots.at(1)) << "\nthe host's connections:\n"
                          << m_ns->connections().toStdString() << "\nthe players' connections:\n"
                          << m_players->connections().toStdString();
        longest = std::max(longest, game.restart());
    }
    // After their last game both computer players leave of their own.
    for (const auto& bot : m_bots) {
        EXPECT_TRUE(bot->waitFinished(JoinMs)) << "a computer player stayed after " << Games << " games";
        EXPECT_EQ(bot->process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(bot->process().exitCode(), 0) << bot->process().readAllStandardError().toStdString();
    }
    reportDuration("ten_games_ms", total.elapsed());
    reportDuration("longest_game_ms", longest);

    EXPECT_EQ(finishedGames(host.lines()), Games);
    const QString errors = QString::fromLocal8Bit(host.process().readAllStandardError());
    EXPECT_FALSE(errors.contains(QStringLiteral("is not a valid integer value"))) << errors.toStdString();

    // The link did lose packets both ways.
    for (const TNetNamespace* end : {m_ns.get(), m_players.get()}) {
        const QList<std::int64_t> counted = end->counters("inet", "lossy", "in");
        ASSERT_EQ(counted.size(), 2);
        std::printf("arrived %lld, dropped %lld\n", static_cast<long long>(counted.at(0)),
                    static_cast<long long>(counted.at(1)));
        EXPECT_GT(counted.at(1), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LossyLink, testing::Values("turns", "together"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "turns" ? "TakingTurns" : "FiringTogether";
                         });

} // namespace
} // namespace krachberg::netfault
