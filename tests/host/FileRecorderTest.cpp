#include "host/FileRecorder.h"
#include "protocol/Messages.h"
#include "protocol/Recording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace krachberg {
namespace {

QByteArray state(char fill)
{
    return hostMessage(THostCode::NextMove, QByteArray(247, fill));
}

QStringList recordingsIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeIf([](const QString& name) { return !TFileRecorder::isRecordingName(name); });
    return names;
}

TEST(FileRecorder, WritesEachGameIntoAFileOfItsOwnAndEachMessageAtOnce)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("games"));
    QStringList log;
    TFileRecorder recorder(folder, 0, [&](const QString& line) { log << line; });
    ASSERT_EQ(recorder.prepare(), QString());

    // Between games nothing is kept.
    recorder.sentToAll(500, state('a'));
    EXPECT_TRUE(recordingsIn(folder).isEmpty());

    recorder.gameStarted(1000);
    const QString first = recorder.currentFile();
    ASSERT_EQ(recordingsIn(folder).size(), 1);
    EXPECT_EQ(first, QDir(folder).filePath(recordingsIn(folder).front()));
    EXPECT_EQ(log, QStringList{QStringLiteral("recording to %1").arg(first)});
    recorder.sentToAll(1200, state('b'));
    // A welcome goes to one player only; it is no part of the game's record.
    recorder.sentToAll(1250, "001:1,1");
    recorder.sentToAll(1300, hostMessage(THostCode::Chat, "Anna: ../../etc/passwd"));
    // The file holds every message so far while the game goes on.
    {
        const TRecordingRead read = readRecordingFile(first);
        ASSERT_EQ(read.error, QString());
        EXPECT_FALSE(read.recording.cut);
        const std::vector<TRecordedMessage> expected{{200, state('b')},
                                                     {300, hostMessage(THostCode::Chat, "Anna: ../../etc/passwd")}};
        EXPECT_EQ(read.recording.messages, expected);
    }
    recorder.gameEnded(1400);
    recorder.sentToAll(1500, state('c'));
    EXPECT_EQ(recorder.currentFile(), QString());
    EXPECT_EQ(readRecordingFile(first).recording.messages.size(), 2u);

    // A start while a game is open ends it; the new game gets a file of its own, within the
    // same second too.
    recorder.gameStarted(2000);
    recorder.sentToAll(2000, state('d'));
    recorder.gameStarted(3000);
    recorder.sentToAll(3100, state('e'));
    recorder.gameEnded(3200);
    const QStringList names = recordingsIn(folder);
    ASSERT_EQ(names.size(), 3);
    std::vector<std::size_t> sizes;
    for (const QString& name : names)
        sizes.push_back(readRecordingFile(QDir(folder).filePath(name)).recording.messages.size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1, 2}));
}

TEST(FileRecorder, KeepsOnlyTheNewestGamesAndLeavesOtherFilesAlone)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    QStringList old;
    for (int k = 0; k < 24; ++k)
        old << QStringLiteral("game-201901%1-120000.krb").arg(k + 1, 2, 10, QLatin1Char('0'));
    old << QStringLiteral("game-20190124-120000-2.krb") << QStringLiteral("game-20190124-120000-10.krb");
    const QStringList foreign{QStringLiteral("notes.txt"), QStringLiteral("game-old.krb"),
                              QStringLiteral("game-20190101-120000.krb.bak")};
    for (const QString& name : old + foreign) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    TFileRecorder recorder(folder, LobbyKeptGames);
    recorder.gameStarted(0);
    const QString current = QFileInfo(recorder.currentFile()).fileName();
    const QStringList kept = recordingsIn(folder);
    EXPECT_EQ(kept.size(), LobbyKeptGames);
    EXPECT_TRUE(kept.contains(current));
    // The newest of the old ones stay: -10 is later than -2 of the same second.
    EXPECT_TRUE(kept.contains(QStringLiteral("game-20190124-120000-10.krb")));
    EXPECT_TRUE(kept.contains(QStringLiteral("game-20190124-120000-2.krb")));
    EXPECT_FALSE(kept.contains(QStringLiteral("game-20190107-120000.krb")));
    EXPECT_TRUE(kept.contains(QStringLiteral("game-20190108-120000.krb")));
    for (const QString& name : foreign)
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(name))) << name.toStdString();
}

} // namespace
} // namespace krachberg
