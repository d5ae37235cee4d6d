#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct TRun {
    int Status = -1;
    QString Out;
    QString Err;
};

TRun RunProgram(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(KRACHBERG_EXE), args);
    TRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(CommandLine, HelpAndVersionPrintAndSucceed)
{
    const TRun help = RunProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.startsWith(QStringLiteral("Usage: krachberg [options]\n")));
    for (const char* option : {"--port N", "--seed N", "--server", "--mode", "--bot ADDRESS", "--nick",
                               "--level", "--start", "--delay", "--turn-time", "--games", "--version", "--help"})
        EXPECT_TRUE(help.Out.contains(QLatin1String(option))) << option;
    EXPECT_EQ(help.Err, QString());

    const TRun version = RunProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.startsWith(QStringLiteral("krachberg ")));
    EXPECT_EQ(version.Out.count(QLatin1Char('\n')), 1);
}

TEST(CommandLine, UnknownOptionGivesOneErrorLineTheUsageAndStatusTwo)
{
    for (const QStringList& args : {QStringList{QStringLiteral("--frobnicate")},
                                    QStringList{QStringLiteral("--port"), QStringLiteral("x")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const TRun run = RunProgram(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, QString());
        const qsizetype firstLineEnd = run.Err.indexOf(QLatin1Char('\n'));
        ASSERT_GT(firstLineEnd, 0);
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("krachberg: ")));
        EXPECT_EQ(run.Err.mid(firstLineEnd + 1), RunProgram({QStringLiteral("--help")}).Out);
    }
}
