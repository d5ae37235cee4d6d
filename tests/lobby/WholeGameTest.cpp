/*
 * Plays one complete game between two player windows of a single lobby, once for each game mode,
 * from hosting to the moment one player leaves. The host and both windows live in this process but
 * talk over loopback, so the test can compare each window's session directly with the host's game.
 * Results that travel over the connection are awaited before they are compared. The steps build on
 * each other: player numbers, chat lines and the window count depend on the order in which the
 * windows join.
 */
#include "LobbyTestSupport.h"

#include "client/FormClient.h"
#include "toolkit/ClientSocket.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

class WholeGame : public testing::TestWithParam<TGameMode> {
protected:
    // A fixture member exists before the test body creates its lobby and outlives it.
    TReportedErrors m_errors;
};

// When taking turns, the lobby's host announces its turn time (60 s unless told otherwise) at
// the start, in the chat.
const QString TurnTimeLine =
    QStringLiteral("Krachberg: Jeder Zug hat 60 Sekunden. Wer länger braucht, wird übersprungen.");

// Compares the whole memo, so a missing, extra or misplaced line counts as a mismatch.
bool chatShows(const TFormClient* form, const QStringList& lines)
{
    return chatLines(*form) == lines;
}

} // namespace

TEST_P(WholeGame, TwoPlayerWindowsOfOneLobbyPlayChatTakeANewLandscapeAndPart)
{
    const TGameMode mode = GetParam();
    auto lobby = newLobby(loopbackOptions(), QStringLiteral("Anna"));
    // "Spielart" lists the modes in the order of their numbers.
    lobby->RG_Spielart->findChildren<QRadioButton*>().at(static_cast<int>(mode))->setChecked(true);

    // This click also opens Anna's own window, so one client form exists before B_Client is used.
    lobby->B_Server->click();
    THost& host = *lobby->host();
    ASSERT_TRUE(host.isListening()) << m_errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(lobby->B_Server->isEnabled());
    EXPECT_EQ(host.spiel().GameMode, mode);
    ASSERT_EQ(lobby->clientForms().size(), 1);
    // ClientForm moves on to the newest window, so this pointer has to be kept before Ben's is
    // opened.
    TFormClient* anna = lobby->ClientForm;
    EXPECT_EQ(anna->windowTitle(), QStringLiteral("Anna"));
    EXPECT_EQ(anna->cs->port(), host.port()) << "the own window joins the port the system picked";
    ASSERT_TRUE(waitUntil([&] { return statusOf(*anna) == WaitForPlayersText; }));
    EXPECT_EQ(anna->session().PlayerNo(), 1);
    EXPECT_EQ(anna->session().Spiel().Heights, host.spiel().Heights);
    ASSERT_EQ(lobby->LB_Connected->count(), 1);
    EXPECT_EQ(lobby->LB_Connected->item(0)->text(), QStringLiteral("127.0.0.1: Anna"));
    EXPECT_EQ(lobby->LB_Connected->visualItemRect(lobby->LB_Connected->item(0)).height(), 13);

    lobby->E_NickName->setText(QStringLiteral("Ben"));
    lobby->B_Client->click();
    ASSERT_EQ(lobby->clientForms().size(), 2);
    TFormClient* ben = lobby->ClientForm;
    EXPECT_FALSE(lobby->B_NeueLandschaft->isEnabled()) << "Client starten disables it";
    EXPECT_TRUE(lobby->B_Client->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return statusOf(*anna) == InviteText && statusOf(*ben) == InviteText; }));
    EXPECT_EQ(ben->session().PlayerNo(), 2);
    EXPECT_TRUE(startShown(*anna));
    EXPECT_TRUE(startShown(*ben));
    EXPECT_EQ(lobby->LB_Connected->count(), 2);

    anna->B_Starten->click();
    // Each window gets the start over its own connection, so the checks below need this wait.
    ASSERT_TRUE(waitUntil([&] {
        return host.gameRunning() && sameStateEverywhere({anna, ben}) && aimingShown(*anna);
    }));
    EXPECT_FALSE(startShown(*anna));
    EXPECT_FALSE(startShown(*ben));
    EXPECT_EQ(aimingShown(*ben), mode == TGameMode::FireTogether) << "fire together lets both aim at once";
    EXPECT_EQ(statusOf(*anna), QStringLiteral("Machen Sie Ihren Zug..."));
    EXPECT_EQ(statusOf(*ben), mode == TGameMode::TakeTurns ? QStringLiteral("Mitspieler macht seinen Zug...")
                                        : QStringLiteral("Machen Sie Ihren Zug..."));

    // The minimum shot counts asserted below come from adding up direct hits: two make 72 and
    // three 108, sixteen make 96 and seventeen 102.
    const TGameResult game = playToTheEnd({anna, ben});
    ASSERT_TRUE(game.over) << game.failure.toStdString();
    // A direct hit does 36 damage when taking turns and 6 when firing together.
    EXPECT_GE(game.shots, mode == TGameMode::TakeTurns ? 3 : 17);
    EXPECT_FALSE(host.gameRunning());
    EXPECT_TRUE(host.spiel().IsGameOver());
    EXPECT_TRUE(lobby->B_NeueLandschaft->isEnabled()) << "the end of a game allows a new landscape";
    // Each comparison counts as 0 or 1: a sum of 2 would mean nobody is out, 0 that both are.
    EXPECT_EQ((host.spiel().Players[1].Damage < OutDamage) + (host.spiel().Players[2].Damage < OutDamage), 1) << "one winner";
    for (TFormClient* form : {anna, ben}) {
        EXPECT_TRUE(startShown(*form));
        EXPECT_FALSE(aimingShown(*form));
        EXPECT_EQ(form->session().Spiel().StateToString(), host.spiel().StateToString());
    }

    // The host names the winner and keeps the score; then the players chat.
    const bool annaWon = host.spiel().Players[host.clients().Items[1].PlayerNo].Damage < OutDamage;
    // The names follow the outcome, so the expected chat holds whichever player wins.
    const QString winner = annaWon ? QStringLiteral("Anna") : QStringLiteral("Ben");
    const QString loser = annaWon ? QStringLiteral("Ben") : QStringLiteral("Anna");
    ben->E_Chat->setText(QStringLiteral("gut gemacht"));
    ben->BitBtn1->click();
    // Anna was there when Ben joined; Ben came after Anna's line.
    QStringList lines{QStringLiteral("Krachberg: Ben ist dabei.")};
    if (mode == TGameMode::TakeTurns)
        lines.append(TurnTimeLine);
    // If Anna wins, the second line ends in "Siege: Anna 1, Ben 0". Ben's memo then has five lines
    // when taking turns and four when firing together.
    lines << QStringLiteral("Krachberg: %1 ist ausgeschieden.").arg(loser)
          << QStringLiteral("Krachberg: %1 hat gewonnen. Siege: %1 1, %2 0").arg(winner, loser)
          << QStringLiteral("Ben: gut gemacht");
    const QStringList annasLines = QStringList{QStringLiteral("Krachberg: Anna ist dabei.")} + lines;
    EXPECT_TRUE(waitUntil([&] { return chatShows(anna, annasLines) && chatShows(ben, lines); }))
        << anna->M_Chat->toPlainText().toStdString();

    // Has to be a copy taken before the click; a reference would compare the new ground with
    // itself.
    const auto oldHeights = host.spiel().Heights;
    lobby->B_NeueLandschaft->click();
    EXPECT_NE(host.spiel().Heights, oldHeights);
    EXPECT_TRUE(waitUntil([&] {
        return anna->session().Spiel().Heights == host.spiel().Heights &&
               ben->session().Spiel().Heights == host.spiel().Heights;
    }));
    EXPECT_EQ(statusOf(*anna), GameOverText) << "a new landscape changes nothing else";
    EXPECT_TRUE(startShown(*ben));

    // With one player left, Anna's window falls back from the end of the game to waiting, and her
    // start button goes.
    ben->close();
    EXPECT_TRUE(waitUntil([&] { return host.clients().Count == 1 && statusOf(*anna) == WaitForPlayersText; }));
    EXPECT_FALSE(startShown(*anna));
    EXPECT_EQ(lobby->LB_Connected->count(), 1);
    EXPECT_EQ(lobby->clientForms().size(), 2) << "a closed player window stays the lobby's";

    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeGame, testing::Values(TGameMode::TakeTurns, TGameMode::FireTogether),
                         [](const testing::TestParamInfo<TGameMode>& info) {
    // Test names must be unique within a suite, so a third mode needs its own name here.
    return info.param == TGameMode::TakeTurns ? "TakingTurns" : "FiringTogether";
});
