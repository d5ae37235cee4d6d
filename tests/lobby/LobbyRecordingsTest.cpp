/*
 * Plays whole games through lobby windows and checks what is left on disk and what the list of
 * recordings makes of it. One test follows the host's recording into a replay and compares the end
 * with the players' last state, as text and as pixels. Another follows the recording of a player
 * who only joined, from the file through its summary and list entry to an export by the program.
 * Both need the game to be over, and the winner's line to have arrived, before they look at the
 * files. The last covers a lobby that has no folder.
 */
#include "tests/lobby/LobbyTestSupport.h"

#include "client/FormClient.h"
#include "client/FormReplay.h"
#include "client/RecordingSummary.h"
#include "client/ReplayTimeline.h"
#include "protocol/Recording.h"
#include "tests/support/Program.h"
#include "host/FileRecorder.h"
#include "lobby/FormRecordings.h"
#include "toolkit/PaintBox.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace krachberg {
namespace {

// The lobby's host keeps the game its windows played, and "Aufnahmen" replays it: the replay
// ends on the battlefield that the players saw last.
TEST(LobbyRecordings, AGamePlayedInTheLobbyIsKeptAndReplaysFromAufnahmen)
{
    // The recordings go to a folder below the temporary one, so they vanish with it when the test
    // ends.
    QTemporaryDir dir;
    TLobbyOptions options = loopbackOptions();
    options.recordingsDir = dir.filePath(QStringLiteral("games"));
    const std::unique_ptr<TFormServer> lobby = newLobby(options, QStringLiteral("Anna"));
    ASSERT_TRUE(lobby->B_Aufnahmen->isEnabled());
    lobby->B_Server->click();
    // Taken now because ClientForm moves on to Ben's window at the next join.
    TFormClient* anna = lobby->ClientForm;
    ASSERT_NE(anna, nullptr);
    ASSERT_TRUE(waitTillNamed(*anna));
    lobby->E_NickName->setText(QStringLiteral("Ben"));
    lobby->B_Client->click();
    TFormClient* ben = lobby->ClientForm;
    // The start is clicked only when both windows show the invitation, so the game begins with two
    // players.
    ASSERT_TRUE(waitUntil([&] { return statusOf(*anna) == InviteText && statusOf(*ben) == InviteText; }));
    anna->B_Starten->click();
    // playToTheEnd gives up at once if nobody can aim, so the first turn has to be there before it
    // is called.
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
    // The bound keeps a replay that never finishes from hanging the test: with 5 shots k runs from
    // 0 to 6, at most 7 clicks, and the assertion after the loop then fails.
    for (int k = 0; k <= game.shots + 1 && !replay->isFinished(); ++k)
        replay->B_NaechsterSchuss->click();
    ASSERT_TRUE(replay->isFinished());
    EXPECT_EQ(replay->timeline().shots().size(), static_cast<std::size_t>(game.shots));
    EXPECT_EQ(replay->session().Spiel().StateToString(), ben->session().Spiel().StateToString());
    // The spectator's view: the host's drawing of the players' last state.
    TSpiel last = ben->session().Spiel();
    // The copied game draws into a paint box of its own, so Ben's window is not touched. Font,
    // background and size are taken over from the replay's display, because the images are
    // compared pixel by pixel and a difference in one of them would fail the test.
    TPaintBox box;
    box.setFont(replay->Anzeige->font());
    box.setBackgroundColour(clSkyBlue);
    box.resize(replay->Anzeige->size());
    last.PaintBox = &box;
    last.Draw(0);
    EXPECT_TRUE(replay->Anzeige->image() == box.image());
    replay->close();
}

// Ben's lobby only joins Anna's game: his window records it all the same, in his own folder
// of recordings, which "Aufnahmen" lists with its players, winner and shots, centred over his
// lobby; the file replays and exports like the host's.
TEST(LobbyRecordings, APlayerWhoOnlyJoinedKeepsTheGameItPlayed)
{
    // Host and player record into separate folders, so a file found in Ben's can only come from
    // his side.
    QTemporaryDir dir;
    TLobbyOptions hostOptions = loopbackOptions();
    hostOptions.recordingsDir = dir.filePath(QStringLiteral("anna"));
    const std::unique_ptr<TFormServer> annasLobby = newLobby(hostOptions, QStringLiteral("Anna"));
    annasLobby->B_Server->click();
    TFormClient* anna = annasLobby->ClientForm;
    ASSERT_TRUE(waitTillNamed(*anna));

    // The port is known only once Anna's lobby hosts, so Ben's options are made after her click.
    TLobbyOptions joinOptions = loopbackOptions(annasLobby->host()->port());
    joinOptions.recordingsDir = dir.filePath(QStringLiteral("ben"));
    const std::unique_ptr<TFormServer> bensLobby = newLobby(joinOptions, QStringLiteral("Ben"));
    bensLobby->B_Aufnahmen->click();
    TFormRecordings* list = bensLobby->recordingsForm();
    // The one entry is the notice, not a recording, which is why there is nothing to play.
    ASSERT_EQ(list->LB_Aufnahmen->count(), 1);
    EXPECT_EQ(list->LB_Aufnahmen->item(0)->text(), QString::fromUtf8(NoRecordingsNotice)) << "an empty list says why";
    EXPECT_FALSE(list->B_Abspielen->isEnabled());
    // The distance is the sum of both offsets: 5 pixels across and 3 down still pass, 5 and 4 do
    // not.
    EXPECT_LE((list->frameGeometry().center() - bensLobby->frameGeometry().center()).manhattanLength(), 8)
        << "the list opens centred over the lobby";
    list->close();

    bensLobby->B_Client->click();
    TFormClient* ben = bensLobby->ClientForm;
    ASSERT_TRUE(waitUntil([&] { return statusOf(*anna) == InviteText && statusOf(*ben) == InviteText; }));
    anna->B_Starten->click();
    ASSERT_TRUE(waitUntil([&] { return sameStateEverywhere({anna, ben}) && aimingShown(*anna); }));
    // Checked before the first shot, so that the later check for false shows a recording that
    // ended and not one that never ran.
    EXPECT_TRUE(ben->isRecording());
    const TGameResult game = playToTheEnd({anna, ben});
    ASSERT_TRUE(game.over) << game.failure.toStdString();
    ASSERT_TRUE(waitUntil([&] { return chatLines(*ben).join(QLatin1Char('\n')).contains(QStringLiteral("gewonnen")); }));
    // The line after the winner's ends the game for the recording: a chat line of a player.
    anna->E_Chat->setText(QStringLiteral("Noch eins?"));
    anna->BitBtn1->click();
    // Ben's recording ends on a line that his own window receives, so the test waits for it there
    // and not at Anna's.
    ASSERT_TRUE(waitUntil([&] { return chatLines(*ben).contains(QStringLiteral("Anna: Noch eins?")); }));
    EXPECT_FALSE(ben->isRecording());

    const QStringList files = QDir(joinOptions.recordingsDir).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString path = QDir(joinOptions.recordingsDir).filePath(files.front());
    const TRecordingRead read = readRecordingFile(path);
    ASSERT_EQ(read.error, QString());
    const TReplayTimeline timeline(read.recording);
    EXPECT_EQ(timeline.shots().size(), static_cast<std::size_t>(game.shots));
    ASSERT_GE(timeline.firstState(), 0);
    // It ends on the host's lines after the game over, before the players talk on.
    EXPECT_TRUE(read.recording.messages.back().message.startsWith("050:Krachberg: "));
    // The chat line that ends the recording must not be in it itself, so each message is searched
    // and not just the last.
    for (const TRecordedMessage& m : read.recording.messages)
        EXPECT_FALSE(m.message.contains("Noch eins?"));

    // The form from the first opening is used again. The count is 1 as before, so only the text of
    // the entry tells the recording from the notice.
    bensLobby->B_Aufnahmen->click();
    ASSERT_EQ(list->LB_Aufnahmen->count(), 1);
    const QString entry = list->LB_Aufnahmen->item(0)->text();
    // Who wins is known only after the game, so the expected text is built from a summary of the
    // same file.
    const TRecordingSummary summary = summarize(read.recording);
    EXPECT_TRUE(summary.players.contains(QStringLiteral("Anna")) && summary.players.contains(QStringLiteral("Ben")))
        << summary.players.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(summary.winner.isEmpty());
    EXPECT_TRUE(entry.contains(QStringLiteral("Sieger: ") + summary.winner)) << entry.toStdString();
    // Only the start of the word is compared, which fits both Schuss and Schüsse.
    EXPECT_TRUE(entry.contains(QStringLiteral("%1 Sch").arg(game.shots))) << entry.toStdString();
    // The entry begins with day, month and four-digit year, then the time with seconds.
    EXPECT_TRUE(entry.contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d"))))
        << entry.toStdString();
    list->B_Abspielen->click();
    ASSERT_NE(list->lastReplay(), nullptr);
    list->lastReplay()->close();

    // Exports in a process of its own; its exit code means something only after it has finished.
    test::TProgram exporting({QStringLiteral("--export"), path, dir.filePath(QStringLiteral("ben.gif"))});
    ASSERT_TRUE(exporting.waitFinished(30000));
    EXPECT_EQ(exporting.exitCode(), 0) << exporting.errorOutput().toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("ben.gif"))).size() > 0);
}

// loopbackOptions leaves recordingsDir as it is by default, and the button is then disabled.
TEST(LobbyRecordings, WithoutAFolderTheLobbyRecordsNothing)
{
    const std::unique_ptr<TFormServer> lobby = newLobby(loopbackOptions(), QStringLiteral("Anna"));
    EXPECT_FALSE(lobby->B_Aufnahmen->isEnabled());
}

} // namespace
} // namespace krachberg
