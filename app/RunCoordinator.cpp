#include "app/Modes.h"

#include "app/LogLine.h"
#include "coordinator/CoordinatorServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace krachberg {

namespace {

// SIGINT and SIGTERM write a byte here; the event loop reads it and quits between handlers.
int stopPipe[2] = {-1, -1};

void onStop(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

// Every registered host holds a connection, every relay pair two: the coordinator takes all
// the descriptors the system lets it have (the service unit sets the hard limit).
void raiseDescriptorLimit()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

int runCoordinator(int argc, char** argv, const TOptions& options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Krachberg"));
    raiseDescriptorLimit();

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0) {
        std::perror("krachberg: cannot install the stop signals");
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&stopNotifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(stopPipe[0], &byte, 1);
        stopNotifier.setEnabled(false);
        QCoreApplication::quit();
    });

    TCoordinatorServer server;
    QObject::connect(&server, &TCoordinatorServer::logLine, &app, [](const QString& line) { printLine(stdout, line); });
    if (!server.listen(QHostAddress(QHostAddress::Any), options.port)) {
        std::fprintf(stderr, "krachberg: cannot listen on port %u: %s\n", static_cast<unsigned>(options.port),
                     server.errorString().toUtf8().constData());
        return 1;
    }
    printLine(stdout, QStringLiteral("coordinator listening on TCP port %1").arg(server.port()));
    const int status = QCoreApplication::exec();
    printLine(stdout, QStringLiteral("stopped"));
    return status;
}

} // namespace krachberg
