/*
 * Runs the program as a separate process to check --export and --replay from outside, by exit
 * status, output, error text and the GIF. The fixture writes whole, spoiled or foreign recordings
 * into a temporary folder, and runWithoutDisplay starts the program on them and collects what it
 * said. The GIF is read back with giflib, so its size and frame count do not rest on the program's
 * own report.
 */
#include "tests/support/Program.h"
#include "tests/support/RecordedGame.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <random>

namespace {

struct TRun {
    // Stays -1 when the program does not end in time, which matches neither the 0 nor the 1 that
    // the tests expect.
    int status = -1;
    QString out;
    QString err;
};

// The program without any sign of a display.
TRun runWithoutDisplay(const QStringList& args)
{
    krachberg::test::TProgram program(args, krachberg::test::environment(krachberg::test::withoutDisplay()));
    TRun run;
    if (!program.waitFinished(30000))
        return run;
    run.status = program.exitCode();
    run.out = program.output();
    run.err = program.errorOutput();
    return run;
}

class RecordedGameCommandTest : public ::testing::Test {
protected:
    // Returns the full path for the command line. The file is closed, and so written out, when f
    // goes at the return, before the program reads it. A failed open is only noted, since ASSERT
    // needs a function returning void.
    QString file(const char* name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Each test gets a folder of its own, removed with its contents afterwards.
    QTemporaryDir m_dir;
};

TEST_F(RecordedGameCommandTest, ExportWritesTheGifWithoutADisplayAndSaysWhatItWrote)
{
    const QString game = file("game.krb", krachberg::test::recordingBytes(krachberg::test::playRecordedGame(5, 2, 40)));
    const QString gif = m_dir.filePath(QStringLiteral("game.gif"));
    // --from last without --to leaves one shot, hence "1 shots" in the output below.
    const TRun run = runWithoutDisplay({QStringLiteral("--export"), game, gif, QStringLiteral("--size"),
                                        QStringLiteral("200x100"), QStringLiteral("--from"), QStringLiteral("last")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The captured frame count is compared with the images giflib finds.
    const QRegularExpression said(QStringLiteral("^.*game\\.gif: 1 shots, (\\d+) frames of 200x100, \\d+ bytes, \\d+ ms\\n$"));
    const auto match = said.match(run.out);
    ASSERT_TRUE(match.hasMatch()) << run.out.toStdString();

    int error = 0;
    GifFileType* decoded = DGifOpenFileName(gif.toLocal8Bit().constData(), &error);
    ASSERT_NE(decoded, nullptr);
    // ImageCount is complete only after the whole file has been read.
    ASSERT_EQ(DGifSlurp(decoded), GIF_OK);
    EXPECT_EQ(decoded->SWidth, 200);
    EXPECT_EQ(decoded->SHeight, 100);
    EXPECT_EQ(decoded->ImageCount, match.captured(1).toInt());
    DGifCloseFile(decoded, &error);
}

// Whatever the file holds, the answer is the picture or one line and status 1: never a crash,
// never a window.
TEST_F(RecordedGameCommandTest, ADamagedOrForeignFileGivesOneLineAndStatusOne)
{
    // The fixed seed gives the same noise in every run.
    std::mt19937 random(3);
    QByteArray noise(4000, '\0');
    for (char& b : noise)
        b = static_cast<char>(random());
    const QByteArray game = krachberg::test::recordingBytes(krachberg::test::playRecordedGame(5, 2, 40));
    QByteArray damaged = game;
    // This is the top byte of message 1's length: 0x7F000000 is 2130706432, and with 251 from the
    // lower bytes it makes the 2130706683 in the error.
    damaged[21 + 4] = static_cast<char>(0x7F);
    struct TCase {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    const TCase cases[] = {
        {"noise.krb", noise, "is not a Krachberg recording"},
        {"empty.krb", QByteArray(), "is not a Krachberg recording"},
        {"damaged.krb", damaged, "message 1 is 2130706683 bytes long, more than a message can be"},
        {"header.krb", krachberg::recordingHeader(), "holds no game state"},
    };
    for (const TCase& c : cases) {
        const QString path = file(c.name, c.bytes);
        for (const QStringList& args : {QStringList{QStringLiteral("--export"), path, m_dir.filePath(QStringLiteral("x.gif"))},
                                        QStringList{QStringLiteral("--replay"), path}}) {
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const TRun run = runWithoutDisplay(args);
            EXPECT_EQ(run.status, 1);
            // Both commands must give the same text. Passing both values to one arg call keeps a
            // percent sign in the path from being taken for a placeholder.
            EXPECT_EQ(run.err, QStringLiteral("krachberg: %1: %2\n").arg(path, QString::fromUtf8(c.error)));
            EXPECT_EQ(run.out, QString());
        }
    }
    // A refused export must not leave a file behind.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("x.gif"))));
    const TRun missing = runWithoutDisplay({QStringLiteral("--replay"), m_dir.filePath(QStringLiteral("none.krb"))});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.count(QLatin1Char('\n')), 1);
}

} // namespace
