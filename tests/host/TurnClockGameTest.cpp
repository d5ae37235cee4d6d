#include "HostProcess.h"
#include "TestClient.h"

#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "tests/support/Wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace krachberg;

namespace {

constexpr int GameMs = 90000;
constexpr int StepMs = 10000;

// Long enough that the round cannot come back to the silent player between its skip and the
// late shot it sends on reading the skip line, however busy the machine: otherwise every late
// shot may be taken as a shot on its own next turn.
constexpr int BotDelayMs = 250;

// A computer player, build/krachberg --bot, with what it prints kept.
std::unique_ptr<test::TProgram> startBot(quint16 port, const QString& nick, const QString& seed, bool start)
{
    QStringList args{"--bot", "127.0.0.1", "--port", QString::number(port), "--nick", nick,
                     "--seed", seed, "--delay", QString::number(BotDelayMs)};
    if (start)
        args.append("--start");
    return std::make_unique<test::TProgram>(args);
}

} // namespace

// Two computer players and a player who answers the welcome and then never fires: with one
// second a turn, the silent player is warned and skipped each time, the game still comes to
// its end, and the shots the silent player sends once skipped are not fired.
TEST(TurnClockGame, TwoComputerPlayersAndOneWhoNeverFiresReachGameOver)
{
    THostProcess host({"--port", "0", "--turn-time", "1", "--seed", "5"});
    const quint16 port = host.port();
    ASSERT_NE(port, 0);

    TTestClient carl(port);
    ASSERT_EQ(carl.next(), QByteArray("001:1,1"));
    carl.send("001-001:Carl");
    ASSERT_TRUE(carl.next().startsWith("002:"));
    // Ben does not start; Anna does, once all three are in.
    const auto ben = startBot(port, QStringLiteral("Ben"), QStringLiteral("2"), false);
    ASSERT_FALSE(host.waitForLine(QStringLiteral("^nick name 2: Ben$"), StepMs).isEmpty());
    const auto anna = startBot(port, QStringLiteral("Anna"), QStringLiteral("1"), true);
    ASSERT_FALSE(host.waitForLine(QStringLiteral("^start 3: turn 3$"), StepMs).isEmpty())
        << host.lines().join('\n').toStdString();

    const QByteArray skipLine = toWire(QStringLiteral("Krachberg: Carl hat zu lange gebraucht und wird übersprungen."));
    const QByteArray warningLine = toWire(QStringLiteral("Krachberg: Carl, noch 0,5 Sekunden für Ihren Schuss!"));
    QByteArray seen;
    int lateShots = 0;
    const bool over = waitUntil(
        [&] {
            while (carl.pending() > 0) {
                const QByteArray message = carl.next();
                seen += message + '\n';
                // Too late: Carl fires only once he was skipped.
                if (message.contains(skipLine)) {
                    carl.send("001-020:1,45,50");
                    ++lateShots;
                }
            }
            return !host.linesMatching(QStringLiteral("^game over$")).isEmpty();
        },
        GameMs);
    ASSERT_TRUE(over) << host.lines().join('\n').toStdString();

    EXPECT_TRUE(seen.contains("050:" + toWire(QStringLiteral("Krachberg: Jeder Zug hat 1 Sekunde. Wer länger braucht, wird übersprungen."))));
    EXPECT_TRUE(seen.contains(warningLine));
    EXPECT_TRUE(seen.contains(skipLine));
    EXPECT_GT(lateShots, 0);
    const auto printed = [](const test::TProgram& bot) { return bot.lines().join(QLatin1Char('\n')); };
    for (const test::TProgram* bot : {anna.get(), ben.get()}) {
        ASSERT_TRUE(waitUntil([&] { return printed(*bot).contains(QStringLiteral("Spielende")); }, StepMs))
            << printed(*bot).toStdString();
        const QString output = printed(*bot);
        EXPECT_TRUE(output.contains(QStringLiteral("chat: ") + fromWire(warningLine))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("chat: ") + fromWire(skipLine))) << output.toStdString();
    }

    // Every skip is logged, and every shot fired in the game is the shot of the slot on turn
    // (after its end, shots fire as they come); at least one of Carl's late shots came while
    // another slot had the turn and was not fired.
    EXPECT_FALSE(host.linesMatching(QStringLiteral("^skip: slot 1 \\(Carl\\), 1 s are over$")).isEmpty());
    EXPECT_FALSE(host.linesMatching(QStringLiteral("^shot 1: slot 1 out of turn, not fired$")).isEmpty())
        << host.lines().join('\n').toStdString();
    const QRegularExpression turn(QStringLiteral("^(?:start \\d+: turn|next turn: slot) (\\d+)"));
    const QRegularExpression shot(QStringLiteral("^shot \\d+: slot (\\d+),"));
    int current = -1;
    for (const QString& line : host.lines()) {
        if (line == QStringLiteral("game over"))
            break;
        if (const auto m = turn.match(line); m.hasMatch())
            current = m.captured(1).toInt();
        if (const auto m = shot.match(line); m.hasMatch()) {
            EXPECT_EQ(m.captured(1).toInt(), current) << "fired out of turn: " << line.toStdString();
        }
    }
}
