#include "tests/netfault/NetFaultTest.h"
#include "tests/support/Program.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace krachberg::netfault {
namespace {

using test::TProgram;

// A link that loses almost a third of its packets each way, with TCP as Linux sets it (no
// LAN tuning): retransmissions start at 200 ms and double, a lost SYN waits a second.
constexpr int LossPercent = 30;
// Twelve games in all, played at three tables at once so that the run stays short.
constexpr int Tables = 3;
constexpr int GamesPerTable = 4;
// How long one game may take from its players' start to their end, and all of them: a game
// that stalls for good is found, while a slow one on a busy machine (one took 155 s beside
// the whole suite) still counts.
constexpr int GameMs = 240000;
constexpr int EveningMs = 540000;
// A fresh player's first connection has the join's ten seconds: four SYNs at Linux's
// timings, and at this loss all four are lost now and then (a few in a thousand joins). It
// then ends with "keine Antwort", as a person's window says it, and is started once more, as
// the person would join again; a table that needs more than this is a failure.
constexpr int JoinsAgainPerTable = 3;

int gamesOver(const TProgram& host)
{
    return host.count(QRegularExpression(QStringLiteral("^game over$")));
}

std::string lastLines(const TProgram& program, qsizetype shown = 25)
{
    const QStringList& lines = program.lines();
    return lines.mid(std::max<qsizetype>(0, lines.size() - shown)).join('\n').toStdString();
}

// One dedicated host and the two computer players of its current game.
struct TTable {
    std::unique_ptr<TProgram> host;
    std::uint16_t port = 0;
    std::vector<std::unique_ptr<TProgram>> players;
    // The arguments each player was started with, by its place in players.
    std::vector<std::pair<QString, int>> started;
    int joinsAgain = 0;
    int game = 0;
    // Since the current game's players started.
    QElapsedTimer since;
    bool failed = false;
    std::string why;
};

class LossyEvening : public NetFaultTest {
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
    }

    void TearDown() override
    {
        m_players.reset();
        NetFaultTest::TearDown();
    }

    // A fresh computer player with nothing but what it takes to play one game at once: its
    // connection and coming back are as they are by default.
    std::unique_ptr<TProgram> startPlayer(std::uint16_t port, const QString& nick, int seed)
    {
        return std::make_unique<TProgram>(
            QStringList{"--bot", HostAddress, "--port", QString::number(port), "--nick", nick, "--seed",
                        QString::number(seed), "--start", "--delay", "0", "--games", "1"},
            [players = m_players.get()](QProcess& process) { players->placeIn(process); });
    }

    // The table's next step: once its game is over, the next pair comes. A player of the
    // game before may still be saying goodbye, or, having lost its connection just before the
    // game over, be back waiting for a game of its own: it plays along with the next pair.
    // True once the table has played all its games or failed.
    bool step(TTable& table, int index)
    {
        if (table.failed || table.game > GamesPerTable)
            return true;
        joinAgainWhereNoJoinWasAnswered(table);
        if (table.game > 0 && gamesOver(*table.host) < table.game) {
            if (table.since.elapsed() > GameMs) {
                table.failed = true;
                table.why = "table " + std::to_string(index) + ", game " + std::to_string(table.game) +
                            " did not end within " + std::to_string(GameMs) + " ms\nthe host's last lines:\n" +
                            lastLines(*table.host);
                for (const auto& player : table.players)
                    table.why += "\na player's last lines:\n" + lastLines(*player);
            }
            return table.failed;
        }
        ++table.game;
        if (table.game > GamesPerTable)
            return true;
        const int seed = 100 * index + 2 * table.game;
        for (const auto& [nick, playerSeed] : {std::pair{QStringLiteral("Anna"), seed}, std::pair{QStringLiteral("Ben"), seed + 1}}) {
            table.players.push_back(startPlayer(table.port, nick, playerSeed));
            table.started.emplace_back(nick, playerSeed);
        }
        table.since.start();
        return false;
    }

    // A player whose very first connection got no answer joins again in its place (it ended,
    // having never been welcomed); every other end is left for the test to judge.
    void joinAgainWhereNoJoinWasAnswered(TTable& table)
    {
        for (std::size_t k = 0; k < table.players.size(); ++k) {
            const TProgram& player = *table.players[k];
            if (player.process().state() != QProcess::NotRunning || player.process().exitCode() != 1 ||
                player.count(QRegularExpression(QStringLiteral("^welcome "))) > 0 ||
                player.count(QRegularExpression(QStringLiteral("^Keine Verbindung zu .*: keine Antwort\\.$"))) == 0)
                continue;
            if (table.joinsAgain == JoinsAgainPerTable)
                return;
            ++table.joinsAgain;
            const auto [nick, seed] = table.started[k];
            table.players[k] = startPlayer(table.port, nick, seed);
        }
    }

    std::unique_ptr<TNetNamespace> m_players;
};

// Twelve take-turns games, each with two computer players that join afresh over a link that
// loses 30 % of its packets: a connection that still carries packets is not taken for a dead
// one, and none of the games stalls.
TEST_F(LossyEvening, TwelveTakeTurnsGamesAtThirtyPercentLossAllReachGameOver)
{
    std::vector<TTable> tables(Tables);
    for (int t = 0; t < Tables; ++t) {
        tables[t].host = std::make_unique<TProgram>(
            QStringList{"--server", "--port", "0", "--seed", QString::number(5 + t), "--mode", "turns"});
        tables[t].port = tables[t].host->listeningPort(DefaultWaitMs);
        ASSERT_NE(tables[t].port, 0) << tables[t].host->lines().join('\n').toStdString();
    }
    QElapsedTimer evening;
    evening.start();
    const bool done = waitUntil(
        [&] {
            bool all = true;
            for (int t = 0; t < Tables; ++t)
                all = step(tables[t], t) && all;
            return all;
        },
        EveningMs);
    reportDuration("twelve_lossy_games_ms", evening.elapsed());
    ASSERT_TRUE(done) << "the games did not end within " << EveningMs << " ms";
    QStringList gone;
    QStringList silent;
    int joinsAgain = 0;
    for (const TTable& table : tables) {
        joinsAgain += table.joinsAgain;
        EXPECT_FALSE(table.failed) << table.why;
        // A player that came back to play a game of its own may play one more with a later
        // pair, or on its own table's host while the other tables finish.
        EXPECT_GE(gamesOver(*table.host), GamesPerTable) << lastLines(*table.host);
        // Every player that has ended ended well; one waiting for a game of its own is let be.
        for (const auto& player : table.players) {
            if (player->process().state() == QProcess::NotRunning) {
                EXPECT_EQ(player->process().exitCode(), 0) << lastLines(*player);
            }
        }
        gone += table.host->linesMatching(QStringLiteral("ist vorerst weg"));
        silent += table.host->linesMatching(QStringLiteral("no answer to the welcome"));
    }
    // A connection that TCP gives up on mid-game (a message lost a dozen times within the
    // 29 seconds that still find a vanished machine) comes back and takes its gun back, so no
    // game is lost to it; how often that happens depends on the machine's load (its round
    // trips set TCP's retransmission times), and is told, not judged.
    std::printf("connections declared gone during a game: %lld, welcomes unanswered: %lld, "
                "first joins without an answer: %d\n",
                static_cast<long long>(gone.size()), static_cast<long long>(silent.size()), joinsAgain);
    RecordProperty("first_joins_unanswered", joinsAgain);
    RecordProperty("connections_gone", static_cast<int>(gone.size()));
    RecordProperty("welcomes_unanswered", static_cast<int>(silent.size()));
}

} // namespace
} // namespace krachberg::netfault
