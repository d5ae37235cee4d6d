// The dedicated host and the computer player run without the widget library: build/krachberg
// links only Qt Core and Qt Network, and starts the lobby window's program only for the lobby.

#include "tests/support/Program.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include <sched.h>
#include <unistd.h>

namespace {

using krachberg::waitUntil;
using krachberg::test::TProgram;

// The shared libraries mapped into a running process.
QString mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(maps.readAll());
}

// The program on Qt's offscreen platform, so that the lobby needs no display.
std::function<void(QProcess&)> offscreen()
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return krachberg::test::environment(variables);
}

// The same in a network namespace of its own, where a lobby that looks for games on every
// network it is on finds only itself.
std::function<void(QProcess&)> offscreenInOwnNetwork()
{
    return [](QProcess& process) {
        offscreen()(process);
        process.setChildProcessModifier([] {
            if (::unshare(CLONE_NEWNET) != 0)
                ::_exit(127);
        });
    };
}

bool loadsWidgets(const QString& maps)
{
    return maps.contains(QLatin1String("libQt6Widgets")) || maps.contains(QLatin1String("libQt6Gui"));
}

} // namespace

TEST(LeanProgram, DedicatedHostAndComputerPlayerLoadNeitherWidgetsNorGui)
{
    TProgram host({QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0")}, offscreen());
    const std::uint16_t port = host.listeningPort();
    ASSERT_NE(port, 0) << host.output().toStdString() << host.errorOutput().toStdString();
    const QString hostMaps = mappedFiles(host.pid());
    ASSERT_TRUE(hostMaps.contains(QLatin1String("libQt6Network")));
    EXPECT_FALSE(loadsWidgets(hostMaps));

    TProgram bot({QStringLiteral("--bot"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port)},
                 offscreen());
    ASSERT_FALSE(host.waitForLine(QStringLiteral("nick name 1: Computer")).isEmpty()) << host.output().toStdString();
    const QString botMaps = mappedFiles(bot.pid());
    ASSERT_TRUE(botMaps.contains(QLatin1String("libQt6Network")));
    EXPECT_FALSE(loadsWidgets(botMaps));
}

// The lobby is the program beside build/krachberg, started in its place: the process the user
// started is the lobby window's, with the widgets.
TEST(LeanProgram, TheLobbyRunsInTheStartedProcessWithTheWidgets)
{
    // A lobby looks for games on every network it is on: this one runs in a network namespace
    // of its own, where it finds only itself.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("true")});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "cannot make a network namespace for the lobby (unshare --net): "
                     << probe.readAllStandardError().toStdString();
    TProgram lobby({QStringLiteral("--port"), QStringLiteral("0")}, offscreenInOwnNetwork());
    ASSERT_TRUE(lobby.process().waitForStarted()) << lobby.process().errorString().toStdString();
    const QString exe = QStringLiteral("/proc/%1/exe").arg(lobby.pid());
    const auto isTheLobby = [&] {
        return QFileInfo(exe).symLinkTarget().endsWith(QLatin1String("/krachberg-lobby"));
    };
    EXPECT_TRUE(waitUntil(isTheLobby)) << lobby.output().toStdString() << lobby.errorOutput().toStdString();
    EXPECT_TRUE(waitUntil([&] { return mappedFiles(lobby.pid()).contains(QLatin1String("libQt6Widgets")); }));
}
