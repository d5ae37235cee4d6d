#include "tests/support/Program.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using krachberg::test::TProgram;

// A run of the program is over in a moment; this bounds one that hangs.
constexpr int RunMs = 20000;

struct TRun {
    int status = -1;
    QString out;
    QString err;
};

TRun runProgram(const QStringList& args, const QProcessEnvironment& variables = QProcessEnvironment::systemEnvironment())
{
    TProgram program(args, krachberg::test::environment(variables));
    TRun run;
    if (!program.waitFinished(RunMs))
        return run;
    run.status = program.exitCode();
    run.out = program.output();
    run.err = program.errorOutput();
    return run;
}

} // namespace

TEST(CommandLine, HelpAndVersionPrintAndSucceed)
{
    const TRun help = runProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: krachberg [options]\n")));
    for (const char* option : {"--port N", "--seed N", "--server", "--mode", "--bot ADDRESS", "--nick",
                               "--level", "--start", "--delay", "--turn-time", "--games", "--rejoin-time", "--reconnect",
                               "--version", "--help"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
    EXPECT_EQ(help.err, QString());

    const TRun version = runProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("krachberg ")));
    EXPECT_EQ(version.out.count(QLatin1Char('\n')), 1);
}

// A mistyped or misplaced option gives one line that says what is wrong and one that points to
// --help, and status 2.
TEST(CommandLine, AFaultyOptionGivesOneErrorLineAPointerToHelpAndStatusTwo)
{
    const QStringList cases[] = {
        {QStringLiteral("--frobnicate")},
        {QStringLiteral("--port"), QStringLiteral("x")},
        {QStringLiteral("--nick"), QStringLiteral("Ben")},
        {QStringLiteral("--bot"), QStringLiteral("127.0.0.1"), QStringLiteral("--mode"), QStringLiteral("together")},
        {QStringLiteral("krachberg://127.0.0.1:5000/$(reboot)")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const TRun run = runProgram(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, QString());
        const QStringList lines = run.err.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << run.err.toStdString() << "two lines, each ended";
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("krachberg: "))) << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("Try 'krachberg --help' for more information."));
        EXPECT_EQ(lines[2], QString());
    }
}

// Over ssh or in a service there is no display: the lobby says so in one line and ends with
// status 1 instead of Qt's abort.
TEST(CommandLine, TheLobbyWithoutADisplaySaysSoAndEndsWithStatusOne)
{
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--mode"), QStringLiteral("together")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const TRun run = runProgram(args, krachberg::test::withoutDisplay());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("krachberg: no display")));
        EXPECT_TRUE(run.err.contains(QStringLiteral("--server and --bot need none")));
    }
}

// A display that is named but cannot be opened ends the same way, with what was tried.
TEST(CommandLine, ADisplayThatCannotBeOpenedIsToldInOneLineWithStatusOne)
{
    struct TCase {
        const char* name;
        const char* value;
    };
    // No X server is expected on display 4242; its socket would be /tmp/.X11-unix/X4242.
    const TCase cases[] = {{"DISPLAY", ":4242"}, {"QT_QPA_PLATFORM", "nonesuch"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X4242")) && QLatin1String(c.name) == QLatin1String("DISPLAY"))
            continue;
        QProcessEnvironment variables = krachberg::test::withoutDisplay();
        variables.insert(QLatin1String(c.name), QLatin1String(c.value));
        const TRun run = runProgram({}, variables);
        EXPECT_EQ(run.status, 1) << "no abort";
        EXPECT_EQ(run.err, QStringLiteral("krachberg: cannot open the display for the lobby window (%1=%2); "
                                          "--server and --bot need none\n")
                               .arg(QLatin1String(c.name), QLatin1String(c.value)));
    }
}
