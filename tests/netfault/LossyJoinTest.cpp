#include "tests/netfault/NetFaultTest.h"
#include "tests/netfault/RawPlayer.h"
#include "tests/support/Program.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace krachberg::netfault {
namespace {

using test::TProgram;

// The share of packets the link loses each way: enough that welcomes and their answers are
// often sent more than once, and a handshake sometimes takes seconds.
constexpr int LossPercent = 30;
constexpr int Games = 10;
// The link is a LAN's: TCP sends a lost packet again this soon, and waits at most this long
// between tries, the least Linux allows (makeLanTcp). For a run by hand with Linux's own times:
// KRACHBERG_NETFAULT_WAN_TCP=1.
constexpr int LanRtoMinMs = 20;
constexpr int LanRtoMaxMs = 1000;
// How long one game may take, from the two computer players' start to their end: joining may
// lose a SYN more than once (1 s, 2 s, 4 s ...), and each lost packet of the game costs a
// retransmission. All ten together are bounded too.
constexpr int GameMs = 120000;
constexpr int GamesMs = 600000;
constexpr int SilentConnections = 10;
// The host closes a connection that received its welcome and does not answer this long after
// the welcome arrived, and what the lossy link adds to the acknowledgement: never earlier,
// and not much later. The test sees the welcome when its event loop gets to it, which on a
// busy machine is a little after the player's TCP acknowledged it, so the host's ten seconds
// may end up to this much before ten seconds of the test's: the time a host that counted from
// its send would be early by on a lossy link (0.4 s and more) is far beyond it.
constexpr int WelcomeSeenLateMs = 200;
constexpr int SilentClosedMinMs = 10000 - WelcomeSeenLateMs;
constexpr int SilentClosedMaxMs = 25000;
// A connect that has not brought a welcome by then is given up for another one.
constexpr int JoinMs = 15000;

std::string lastLines(const TProgram& program, qsizetype shown = 30)
{
    const QStringList& lines = program.lines();
    return lines.mid(std::max<qsizetype>(0, lines.size() - shown)).join('\n').toStdString();
}

// The clients a host's log shows registered: connections welcomed, less those that left and
// those whose gun a newer connection took back.
int registeredClients(const TProgram& host)
{
    static const QRegularExpression connected(QStringLiteral("^connection \\d+: slot \\d+, address [\\d.]*$"));
    static const QRegularExpression left(QStringLiteral("^leave \\d+: slot"));
    static const QRegularExpression rejoined(QStringLiteral("^rejoin \\d+: slot \\d+ of \\d+$"));
    return host.count(connected) - host.count(left) - host.count(rejoined);
}

int gamesOver(const TProgram& host)
{
    return host.count(QRegularExpression(QStringLiteral("^game over$")));
}

// A dedicated host in the test's namespace, players in another, joined by a veth pair that
// loses LossPercent % of the packets each way from the start, joins included.
class LossyJoin : public NetFaultTest {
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
        ASSERT_TRUE(makeLossy(*m_ns, *m_players, LossPercent, &why)) << why.toStdString();
        if (qEnvironmentVariableIsSet("KRACHBERG_NETFAULT_WAN_TCP"))
            return;
        ASSERT_TRUE(makeLanTcp(*m_ns, *m_players, LanRtoMinMs, LanRtoMaxMs, &why)) << why.toStdString();
    }

    void TearDown() override
    {
        m_players.reset();
        NetFaultTest::TearDown();
    }

    std::unique_ptr<TProgram> startBot(std::uint16_t port, const QString& nick, int seed)
    {
        return std::make_unique<TProgram>(
            QStringList{"--bot", HostAddress, "--port", QString::number(port), "--nick", nick, "--seed",
                        QString::number(seed), "--start", "--delay", "0", "--games", "1"},
            [players = m_players.get()](QProcess& process) { players->placeIn(process); });
    }

    void expectLinkLost()
    {
        for (const TNetNamespace* end : {m_ns.get(), m_players.get()}) {
            const QList<std::int64_t> counted = end->counters("inet", "lossy", "in");
            ASSERT_EQ(counted.size(), 2);
            std::printf("arrived %lld, dropped %lld\n", static_cast<long long>(counted.at(0)),
                        static_cast<long long>(counted.at(1)));
            EXPECT_GT(counted.at(1), 0);
        }
    }

    std::unique_ptr<TNetNamespace> m_players;
};

// For each game two computer players join afresh over the lossy link, play one take-turns game
// and leave. A welcome or its answer that TCP is still sending again is slow, not silent: no
// game may be lost to a join that took long.
TEST_F(LossyJoin, TenTakeTurnsGamesWithFreshPlayersEachReachGameOver)
{
    TProgram host({"--server", "--port", "0", "--seed", "5", "--mode", "turns"});
    const std::uint16_t port = host.listeningPort(DefaultWaitMs);
    ASSERT_NE(port, 0) << host.lines().join('\n').toStdString();

    QElapsedTimer total;
    total.start();
    qint64 longest = 0;
    for (int g = 1; g <= Games; ++g) {
        SCOPED_TRACE(g);
        QElapsedTimer game;
        game.start();
        // The players of the game before have said goodbye, which may take a while to get
        // across: newcomers would otherwise be invited to a game with a player who is leaving.
        ASSERT_TRUE(waitUntil([&] { return registeredClients(host) == 0; }, GameMs)) << lastLines(host);
        std::array<std::unique_ptr<TProgram>, 2> bots{startBot(port, QStringLiteral("Anna"), 2 * g),
                                                      startBot(port, QStringLiteral("Ben"), 2 * g + 1)};
        const int left = static_cast<int>(std::max<qint64>(0, GamesMs - total.elapsed()));
        const bool over = waitUntil(
            [&] {
                return gamesOver(host) >= g && std::all_of(bots.begin(), bots.end(), [](const auto& bot) {
                           return bot->process().state() == QProcess::NotRunning;
                       });
            },
            std::min(GameMs, left));
        ASSERT_TRUE(over) << "game " << g << " did not end within " << game.elapsed() << " ms\nthe host's last lines:\n"
                          << lastLines(host) << "\nAnna's last lines:\n" << lastLines(*bots[0]) << "\nBen's last lines:\n"
                          << lastLines(*bots[1]) << "\nthe host's connections:\n" << m_ns->connections().toStdString()
                          << "\nthe players' connections:\n" << m_players->connections().toStdString()
                          << "\nthe players' errors:\n" << bots[0]->process().readAllStandardError().toStdString()
                          << bots[1]->process().readAllStandardError().toStdString();
        std::printf("game %d: %lld ms\n", g, static_cast<long long>(game.elapsed()));
        for (const auto& bot : bots) {
            EXPECT_EQ(bot->process().exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(bot->process().exitCode(), 0) << bot->process().readAllStandardError().toStdString();
        }
        longest = std::max(longest, game.elapsed());
    }
    reportDuration("ten_games_ms", total.elapsed());
    reportDuration("longest_game_ms", longest);
    EXPECT_EQ(gamesOver(host), Games);
    const QStringList silent = host.linesMatching(QStringLiteral("no answer to the welcome"));
    EXPECT_EQ(silent, QStringList()) << "a slow join was taken for a silent one";
    expectLinkLost();
}

// Connections that receive the welcome over the lossy link and never answer are still closed,
// each about 10 seconds after its welcome arrived: never before, however long the welcome
// took to get there.
TEST_F(LossyJoin, ConnectionsThatNeverAnswerAreClosedAfterAboutTenSeconds)
{
    TProgram host({"--server", "--port", "0", "--seed", "5", "--mode", "turns"});
    const std::uint16_t port = host.listeningPort(DefaultWaitMs);
    ASSERT_NE(port, 0) << host.lines().join('\n').toStdString();

    // A connect over the lossy link may fail, or be made on the player's side only while
    // the host's end never hears the last of the handshake: such a one is given up after
    // JoinMs and another one made, until ten have had their welcome.
    struct TSilent {
        std::unique_ptr<TRawPlayer> player;
        QElapsedTimer made;
        // When the welcome arrived, and how long after that the host said it closed the
        // connection: the host's own word, since the close itself may take a while to get
        // across.
        QElapsedTimer welcomed;
        QString closedLine;
        qint64 closedAfter = -1;
        bool givenUp = false;
    };
    std::vector<TSilent> silent;
    const auto makeOne = [&] {
        TSilent one;
        const bool made = m_players->inside([&] {
            one.player = std::make_unique<TRawPlayer>(port, QHostAddress(QString::fromLatin1(HostAddress)), 0);
        });
        one.made.start();
        silent.push_back(std::move(one));
        return made;
    };
    for (int k = 0; k < SilentConnections; ++k)
        ASSERT_TRUE(makeOne()) << "cannot step into the players' namespace";
    const auto closedOnes = [&] {
        return std::count_if(silent.begin(), silent.end(), [](const TSilent& one) { return one.closedAfter >= 0; });
    };
    static const QRegularExpression welcome(QStringLiteral("^001:([1-9]\\d*),\\d+$"));
    const bool allClosed = waitUntil(
        [&] {
            for (std::size_t k = 0; k < silent.size(); ++k) {
                TSilent& one = silent[k];
                if (one.givenUp)
                    continue;
                if (!one.welcomed.isValid() && !one.player->received().isEmpty()) {
                    const QRegularExpressionMatch m = welcome.match(QString::fromLatin1(one.player->received().first()));
                    one.welcomed.start();
                    one.closedLine = QStringLiteral("connection %1: no answer to the welcome within 10 s, closed").arg(m.captured(1));
                    one.givenUp = !m.hasMatch();
                }
                if (!one.welcomed.isValid() && (one.player->isClosed() || one.made.elapsed() > JoinMs)) {
                    one.player->abort();
                    one.givenUp = true;
                }
                if (one.givenUp) {
                    makeOne();
                    continue;
                }
                if (one.welcomed.isValid() && one.closedAfter < 0 && host.lines().contains(one.closedLine))
                    one.closedAfter = one.welcomed.elapsed();
            }
            return closedOnes() >= SilentConnections;
        },
        GameMs);
    ASSERT_TRUE(allClosed) << "the host's last lines:\n" << lastLines(host) << "\nthe host's connections:\n"
                           << m_ns->connections().toStdString();
    qint64 soonest = std::numeric_limits<qint64>::max();
    qint64 latest = 0;
    for (const TSilent& one : silent) {
        if (one.closedAfter < 0)
            continue;
        SCOPED_TRACE(one.closedLine.toStdString());
        EXPECT_GE(one.closedAfter, SilentClosedMinMs);
        EXPECT_LE(one.closedAfter, SilentClosedMaxMs);
        soonest = std::min(soonest, one.closedAfter);
        latest = std::max(latest, one.closedAfter);
    }
    reportDuration("silent_closed_after_min_ms", soonest);
    reportDuration("silent_closed_after_max_ms", latest);
    reportDuration("silent_connections_made", static_cast<qint64>(silent.size()));
    expectLinkLost();
}

} // namespace
} // namespace krachberg::netfault
