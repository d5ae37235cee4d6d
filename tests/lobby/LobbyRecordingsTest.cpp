#include "tests/lobby/LobbyTestSupport.h"

#include "client/FormClient.h"
#include "client/FormReplay.h"
#include "host/FileRecorder.h"
#include "lobby/FormRecordings.h"
#include "toolkit/PaintBox.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace krachberg {
namespace {

// The lobby's host keeps the game its windows played, and "Aufnahmen" replays it: the replay
// ends on the battlefield that the players saw last.
TEST(LobbyRecordings, AGamePlayedInTheLobbyIsKeptAndReplaysFromAufnahmen)
{
    QTemporaryDir dir;
    TLobbyOptions options = loopbackOptions();
    options.recordingsDir = dir.filePath(QStringLiteral("games"));
    const std::unique_ptr<TFormServer> lobby = newLobby(options, QStringLiteral("Anna"));
    ASSERT_TRUE(lobby->B_Aufnahmen->isEnabled());
    lobby->B_Server->click();
    TFormClient* anna = lobby->ClientForm;
    ASSERT_NE(anna, nullptr);
    ASSERT_TRUE(waitTillNamed(*anna));
    lobby->E_NickName->setText(QStringLiteral("Ben"));
    lobby->B_Client->click();
    TFormClient* ben = lobby->ClientForm;
    ASSERT_TRUE(waitUntil([&] { return statusOf(*anna) == InviteText && statusOf(*ben) == InviteText; }));
    anna->B_Starten->click();
    ASSERT_TRUE(waitUntil([&] { return sameStateEverywhere({anna, ben}) && aimingShown(*anna); }));
    const TGameResult game = playToTheEnd({anna, ben});
    ASSERT_TRUE(game.over) << game.failure.toStdString();
    // The winner's line is the game's last message.
    ASSERT_TRUE(waitUntil([&] { return chatLines(*ben).join(QLatin1Char('\n')).contains(QStringLiteral("gewonnen")); }));

    const QStringList files = QDir(options.recordingsDir).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(TFileRecorder::isRecordingName(files.front()));

    lobby->B_Aufnahmen->click();
    TFormRecordings* list = lobby->recordingsForm();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->LB_Aufnahmen->count(), 1);
    list->B_Abspielen->click();
    TFormReplay* replay = list->lastReplay();
    ASSERT_NE(replay, nullptr);
    replay->B_Pause->click();
    for (int k = 0; k <= game.shots + 1 && !replay->isFinished(); ++k)
        replay->B_NaechsterSchuss->click();
    ASSERT_TRUE(replay->isFinished());
    EXPECT_EQ(replay->timeline().shots().size(), static_cast<std::size_t>(game.shots));
    EXPECT_EQ(replay->session().Spiel().StateToString(), ben->session().Spiel().StateToString());
    // The spectator's view: the host's drawing of the players' last state.
    TSpiel last = ben->session().Spiel();
    TPaintBox box;
    box.setFont(replay->Anzeige->font());
    box.setBackgroundColour(clSkyBlue);
    box.resize(replay->Anzeige->size());
    last.PaintBox = &box;
    last.Draw(0);
    EXPECT_TRUE(replay->Anzeige->image() == box.image());
    replay->close();
}

TEST(LobbyRecordings, WithoutAFolderTheLobbyRecordsNothing)
{
    const std::unique_ptr<TFormServer> lobby = newLobby(loopbackOptions(), QStringLiteral("Anna"));
    EXPECT_FALSE(lobby->B_Aufnahmen->isEnabled());
}

} // namespace
} // namespace krachberg
