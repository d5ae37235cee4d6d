#include "LobbyTestSupport.h"

#include "client/FormClient.h"
#include "tests/support/Program.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>

using namespace krachberg;

namespace {

using test::TProgram;

// Stops the program as a user would with Ctrl-C; true when it ended by itself with status 0.
bool stop(TProgram& program)
{
    return program.sendSignal(SIGTERM) && program.waitFinished() && program.exitCode() == 0;
}

} // namespace

TEST(TwoProcesses, PlayerWindowsOfTheLobbyPlayAGameOnTheDedicatedHost)
{
    TReportedErrors errors;
    TProgram dedicated({QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--seed"), QStringLiteral("99")});
    const quint16 port = dedicated.listeningPort();
    ASSERT_NE(port, 0) << dedicated.output().toStdString() << dedicated.errorOutput().toStdString();

    auto lobby = newLobby(loopbackOptions(port), QStringLiteral("Anna"));
    lobby->B_Client->click();
    TFormClient* anna = lobby->ClientForm;
    ASSERT_TRUE(waitTillNamed(*anna));
    lobby->E_NickName->setText(QStringLiteral("Ben"));
    lobby->B_Client->click();
    TFormClient* ben = lobby->ClientForm;
    ASSERT_TRUE(waitUntil([&] { return statusOf(*anna) == InviteText && statusOf(*ben) == InviteText; }))
        << statusOf(*anna).toStdString();
    EXPECT_EQ(lobby->host()->clients().Count, 0) << "a joining lobby hosts nobody";

    ben->B_Starten->click();
    ASSERT_TRUE(waitUntil([&] { return aimingShown(*ben) && sameStateEverywhere({anna, ben}); }));
    EXPECT_FALSE(aimingShown(*anna)) << "Ben started, Ben moves first";

    const TGameResult game = playToTheEnd({anna, ben});
    ASSERT_TRUE(game.over) << game.failure.toStdString();

    anna->E_Chat->setText(QStringLiteral("noch eins?"));
    anna->BitBtn1->click();
    // The dedicated host told who joined, announced its turn time at the start, told who was
    // knocked out and names the winner with the score before the players' chat.
    EXPECT_TRUE(waitUntil([&] {
        // Anna was there when Ben joined; Ben came after Anna's line.
        const auto shows = [](QStringList lines) {
            if (lines.value(0) == QStringLiteral("Krachberg: Anna ist dabei."))
                lines.removeFirst();
            return lines.size() == 5 && lines[0] == QStringLiteral("Krachberg: Ben ist dabei.") &&
                   lines[1] == QStringLiteral("Krachberg: Jeder Zug hat 60 Sekunden. Wer länger braucht, wird übersprungen.") &&
                   lines[2].endsWith(QStringLiteral(" ist ausgeschieden.")) &&
                   lines[3].startsWith(QStringLiteral("Krachberg: ")) &&
                   lines[3].contains(QStringLiteral(" hat gewonnen. Siege: ")) &&
                   lines[4] == QStringLiteral("Anna: noch eins?");
        };
        return chatLines(*anna).value(0) == QStringLiteral("Krachberg: Anna ist dabei.") &&
               shows(chatLines(*anna)) && shows(chatLines(*ben));
    })) << chatLines(*anna).join(QLatin1Char('|')).toStdString();

    anna->close();
    EXPECT_TRUE(waitUntil([&] { return statusOf(*ben) == WaitForPlayersText; }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();

    lobby->close();
    EXPECT_TRUE(stop(dedicated)) << dedicated.errorOutput().toStdString();
    EXPECT_TRUE(dedicated.lines().contains(QStringLiteral("stopped"))) << dedicated.output().toStdString();
    // Its log has the winner line that the players saw.
    const QString winnerLine = chatLines(*ben).value(1);
    EXPECT_TRUE(dedicated.lines().contains(QStringLiteral("chat host: ") + winnerLine))
        << winnerLine.toStdString() << "\n" << dedicated.output().toStdString();
}
