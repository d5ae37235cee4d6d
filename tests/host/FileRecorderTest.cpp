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
    // One recording a day from 01 to 24, and with the two more below 26 old ones in all. The files
    // stay empty, since only their names matter.
    for (int k = 0; k < 24; ++k)
        old << QStringLiteral("game-201901%1-120000.krb").arg(k + 1, 2, 10, QLatin1Char('0'));
    old << QStringLiteral("game-20190124-120000-2.krb") << QStringLiteral("game-20190124-120000-10.krb");
    // These come close to a recording's name but do not match it, so they are neither counted nor
    // deleted.
    const QStringList foreign{QStringLiteral("notes.txt"), QStringLiteral("game-old.krb"),
                              QStringLiteral("game-20190101-120000.krb.bak")};
    for (const QString& name : old + foreign) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    TFileRecorder recorder(folder, LobbyKeptGames);
    // The new file counts towards the limit, so one old recording fewer may stay.
    recorder.gameStarted(0);
    const QString current = QFileInfo(recorder.currentFile()).fileName();
    const QStringList kept = recordingsIn(folder);
    EXPECT_EQ(kept.size(), LobbyKeptGames);
    EXPECT_TRUE(kept.contains(current));
    // The newest of the old ones stay: -10 is later than -2 of the same second.
    EXPECT_TRUE(kept.contains(QStringLiteral("game-20190124-120000-10.krb")));
    EXPECT_TRUE(kept.contains(QStringLiteral("game-20190124-120000-2.krb")));
    // The limit falls between these two days: the current game, the 17 days from 08 to 24 and the
    // two with a suffix make 20.
    EXPECT_FALSE(kept.contains(QStringLiteral("game-20190107-120000.krb")));
    EXPECT_TRUE(kept.contains(QStringLiteral("game-20190108-120000.krb")));
    for (const QString& name : foreign)
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(name))) << name.toStdString();
}

// Old games in the folder, oldest first, each of the given size.
void makeOldGames(const QString& folder, int count, qint64 size)
{
    for (int k = 0; k < count; ++k) {
        QFile f(QDir(folder).filePath(QStringLiteral("game-2019%1-120000.krb").arg(k + 1, 4, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
}

// The --record folder keeps the newest games within both bounds, the one being written
// counted at its largest; the oldest go first.
TEST(FileRecorder, TheFolderKeepsTheNewestGamesWithinItsCountAndByteBudget)
{
    constexpr qint64 MiB = 1024 * 1024;
    struct TCase {
        const char* name;
        int keep;
        qint64 budget;
        int oldGames;
        qint64 oldSize;
        int oldKept;
    };
    for (const TCase& c : {
             TCase{"count alone", 5, 0, 12, 1000, 4},
             TCase{"budget alone", 0, MaxRecordedGameBytes + 3 * MiB, 12, MiB, 3},
             TCase{"budget tighter than the count", 10, MaxRecordedGameBytes + 2 * MiB + 100, 12, MiB, 2},
             TCase{"count tighter than the budget", 3, 1024 * MiB, 12, MiB, 2},
             TCase{"everything fits", 100, 1024 * MiB, 12, MiB, 12},
             TCase{"a budget only for the new game", 100, MaxRecordedGameBytes, 3, 1, 0},
         }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        makeOldGames(dir.path(), c.oldGames, c.oldSize);
        TFileRecorder recorder(dir.path(), c.keep);
        recorder.setByteBudget(c.budget);
        recorder.gameStarted(0);
        const QString current = QFileInfo(recorder.currentFile()).fileName();
        const QStringList kept = recordingsIn(dir.path());
        ASSERT_TRUE(kept.contains(current));
        EXPECT_EQ(kept.size(), c.oldKept + 1);
        // The newest old ones are the ones that stay.
        for (int k = 0; k < c.oldGames; ++k) {
            const QString name = QStringLiteral("game-2019%1-120000.krb").arg(k + 1, 4, 10, QLatin1Char('0'));
            EXPECT_EQ(kept.contains(name), k >= c.oldGames - c.oldKept) << name.toStdString();
        }
    }
}

// A game that sends to all without end (join-and-leave churn) stops growing its file at the
// cap: the file is a whole recording up to there, that --replay reads, and the recorder says
// so once; the next game has a file of its own again.
TEST(FileRecorder, AGamesFileEndsWholeAtItsSizeCap)
{
    QTemporaryDir dir;
    QStringList log;
    TFileRecorder recorder(dir.path(), 0, [&](const QString& line) { log << line; });
    recorder.gameStarted(0);
    const QString first = recorder.currentFile();
    const QByteArray message = state('x');
    const qint64 entry = recordEntry(0, message).size();
    const qint64 fit = (MaxRecordedGameBytes - recordingHeader().size()) / entry;
    for (qint64 k = 0; k < fit + 100; ++k)
        recorder.sentToAll(k, message);
    EXPECT_LE(QFileInfo(first).size(), MaxRecordedGameBytes);
    const TRecordingRead read = readRecordingFile(first);
    ASSERT_EQ(read.error, QString());
    EXPECT_FALSE(read.recording.cut);
    EXPECT_EQ(static_cast<qint64>(read.recording.messages.size()), fit);
    EXPECT_EQ(log.filter(QStringLiteral("recording full")).size(), 1) << log.join('\n').toStdString();

    recorder.gameStarted(100000);
    const QString second = recorder.currentFile();
    EXPECT_NE(second, first);
    recorder.sentToAll(100001, message);
    recorder.gameEnded(100002);
    EXPECT_EQ(readRecordingFile(second).recording.messages.size(), 1u);
}

} // namespace
} // namespace krachberg
