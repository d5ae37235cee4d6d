// The dedicated host and the computer player run without the widget library: build/krachberg
// links only Qt Core and Qt Network, and starts the lobby window's program only for the lobby.

#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using krachberg::waitUntil;

// The event loop that waitUntil runs.
class LeanProgram : public testing::Test {
protected:
    int m_argc = 1;
    char m_name[10] = "tests_app";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app{m_argc, m_argv};
};

// The shared libraries mapped into a running process.
QString mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(maps.readAll());
}

class TRunningProgram {
public:
    // The program, or a wrapper that execs it with the program and args behind its own.
    explicit TRunningProgram(const QStringList& args, const QString& wrapper = {}, const QStringList& wrapperArgs = {})
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        if (wrapper.isEmpty())
            m_process.start(QStringLiteral(KRACHBERG_EXE), args);
        else
            m_process.start(wrapper, wrapperArgs + args);
        m_process.waitForStarted();
    }
    ~TRunningProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits until the program printed a line holding text.
    bool waitForOutput(const QString& text)
    {
        return waitUntil([&] {
            m_out += QString::fromUtf8(m_process.readAll());
            return m_out.contains(text);
        });
    }
    QString output() const { return m_out; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_out;
};

bool loadsWidgets(const QString& maps)
{
    return maps.contains(QLatin1String("libQt6Widgets")) || maps.contains(QLatin1String("libQt6Gui"));
}

} // namespace

TEST_F(LeanProgram, DedicatedHostAndComputerPlayerLoadNeitherWidgetsNorGui)
{
    TRunningProgram host({QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(host.waitForOutput(QStringLiteral("listening on port "))) << host.output().toStdString();
    const QString line = host.output().section(QStringLiteral("listening on port "), 1).section('\n', 0, 0);
    const QString hostMaps = mappedFiles(host.pid());
    ASSERT_TRUE(hostMaps.contains(QLatin1String("libQt6Network")));
    EXPECT_FALSE(loadsWidgets(hostMaps));

    TRunningProgram bot({QStringLiteral("--bot"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                         line.trimmed()});
    ASSERT_TRUE(host.waitForOutput(QStringLiteral("nick name 1: Computer"))) << host.output().toStdString();
    const QString botMaps = mappedFiles(bot.pid());
    ASSERT_TRUE(botMaps.contains(QLatin1String("libQt6Network")));
    EXPECT_FALSE(loadsWidgets(botMaps));
}

// The lobby is the program beside build/krachberg, started in its place: the process the user
// started is the lobby window's, with the widgets.
TEST_F(LeanProgram, TheLobbyRunsInTheStartedProcessWithTheWidgets)
{
    // A lobby looks for games on every network it is on: this one runs in a network namespace
    // of its own (unshare execs the program in its own process), where it finds only itself.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("true")});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "cannot make a network namespace for the lobby (unshare --net): "
                     << probe.readAllStandardError().toStdString();
    TRunningProgram lobby({QStringLiteral("--port"), QStringLiteral("0")}, QStringLiteral("unshare"),
                          {QStringLiteral("--net"), QStringLiteral(KRACHBERG_EXE)});
    const QString exe = QStringLiteral("/proc/%1/exe").arg(lobby.pid());
    const auto isTheLobby = [&] {
        return QFileInfo(exe).symLinkTarget().endsWith(QLatin1String("/krachberg-lobby"));
    };
    EXPECT_TRUE(waitUntil(isTheLobby))
        << lobby.output().toStdString();
    EXPECT_TRUE(waitUntil([&] { return mappedFiles(lobby.pid()).contains(QLatin1String("libQt6Widgets")); }));
}
