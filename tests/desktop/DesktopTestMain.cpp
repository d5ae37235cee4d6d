#include "tests/desktop/DesktopServers.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krachberg::test {

namespace {

// How long a server may take to start on a loaded machine.
constexpr int ServerStartMs = 15000;

TDesktopServers& servers()
{
    static TDesktopServers s;
    return s;
}

// The children this program started, ended by their pids when it ends.
std::vector<pid_t>& children()
{
    static std::vector<pid_t> pids;
    return pids;
}

void endChildren()
{
    for (const pid_t pid : children()) {
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int k = 0; k < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    children().clear();
}

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(begin, end - begin)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// Starts program with args and its output to /dev/null; keepFd stays open in the child.
pid_t spawn(const std::vector<std::string>& args, int keepFd = -1, const std::vector<std::string>& env = {})
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            ::close(fd);
    for (const std::string& e : env)
        ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

void startDisplay()
{
    if (!onPath("Xvfb")) {
        servers().noDisplay = QStringLiteral("Xvfb is not installed (tools/setup installs xvfb)");
        return;
    }
    int pipe[2];
    if (::pipe(pipe) != 0) {
        servers().noDisplay = QStringLiteral("no pipe for Xvfb");
        return;
    }
    const pid_t pid = spawn({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp", "-noreset"},
                            pipe[1]);
    ::close(pipe[1]);
    if (pid < 0) {
        ::close(pipe[0]);
        servers().noDisplay = QStringLiteral("Xvfb could not be started");
        return;
    }
    children().push_back(pid);
    // Xvfb writes the display number it took once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerStartMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipe[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        if (::read(pipe[0], &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        number += c;
    }
    ::close(pipe[0]);
    if (number.empty()) {
        servers().noDisplay = QStringLiteral("Xvfb did not start within %1 ms").arg(ServerStartMs);
        return;
    }
    servers().display = QStringLiteral(":") + QString::fromStdString(number);
}

void startSound(const QString& folder)
{
    if (!onPath("pulseaudio")) {
        servers().noSound = QStringLiteral("pulseaudio is not installed (tools/setup installs it)");
        return;
    }
    const std::string dir = folder.toStdString();
    const std::string socket = dir + "/native";
    const pid_t pid = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                             "--log-target=stderr", "-L", std::string("module-null-sink sink_name=") + NullSinkName,
                             "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                            -1, {"HOME=" + dir, "PULSE_RUNTIME_PATH=" + dir, "XDG_RUNTIME_DIR=" + dir});
    if (pid < 0) {
        servers().noSound = QStringLiteral("pulseaudio could not be started");
        return;
    }
    children().push_back(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerStartMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(socket)) {
            servers().soundServer = QStringLiteral("unix:") + QString::fromStdString(socket);
            return;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            children().pop_back();
            servers().noSound = QStringLiteral("pulseaudio ended at its start (no sound server can run here)");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    servers().noSound = QStringLiteral("pulseaudio did not open its socket within %1 ms").arg(ServerStartMs);
}

} // namespace

const TDesktopServers& desktopServers()
{
    return servers();
}

} // namespace krachberg::test

// libxkbcommon-x11, which Qt's X11 platform uses, copies a keymap name with strndup from a
// reply that is not terminated, within its length; AddressSanitizer's strict strndup check
// takes that for an overflow at every connection to the display. Under the sanitizers that
// one check is left to the library's own tests; an environment's ASAN_OPTIONS still say the
// rest.
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier)
{
    return "intercept_strndup=0";
}

// The main of the tests that need a real display and a sound server: it starts both for
// itself, then the application on that display. Listing the tests starts nothing.
int main(int argc, char** argv)
{
    using namespace krachberg::test;
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    const QTemporaryDir runtime;
    startDisplay();
    startSound(runtime.path());
    std::unique_ptr<QApplication> app;
    if (!servers().display.isEmpty()) {
        qputenv("DISPLAY", servers().display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!servers().soundServer.isEmpty())
        qputenv("PULSE_SERVER", servers().soundServer.toLocal8Bit());
    app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    const int result = RUN_ALL_TESTS();
    app.reset();
    endChildren();
    return result;
}
