#include "app/Modes.h"

#include "app/LogLimiter.h"
#include "app/LogLine.h"
#include "host/CoordinatorLink.h"
#include "host/DiscoveryResponder.h"
#include "host/FileRecorder.h"
#include "host/Host.h"
#include "host/RecorderFanOut.h"
#include "host/Spectators.h"
#include "toolkit/InternetOffer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace krachberg {

namespace {

// SIGINT and SIGTERM write a byte here; the event loop reads it and quits, so the host ends
// between two handlers and never inside one.
int signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool installStopSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// Nick names and chat come from the players and may hold line breaks; each event must stay
// one line of the log.
QString oneLine(QString line)
{
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return line;
}

// The log on stdout, each kind of line at a bounded rate: the host's events and the
// recorder's files.
class TConsoleLog {
public:
    explicit TConsoleLog(std::int32_t perSecond) : m_limiter(perSecond) { m_clock.start(); }
    void print(const QString& line)
    {
        for (const QString& out : m_limiter.take(line, m_clock.elapsed()))
            printLine(stdout, oneLine(out));
    }

private:
    QElapsedTimer m_clock;
    TLogLimiter m_limiter;
};

// Without a window there is nothing to show a list or a button in; every event becomes a
// line of the log instead.
class TConsoleView : public THostView {
public:
    explicit TConsoleView(TConsoleLog& log) : m_log(log) {}
    void showClients(const QStringList&) override {}
    void setNeueLandschaftEnabled(bool) override {}
    void logEvent(const QString& line) override { m_log.print(line); }

private:
    TConsoleLog& m_log;
};

// With --record every game goes into a file of its own, the folder bounded in files and
// bytes; null without it. False when the folder cannot be used (told on stderr).
bool openRecorder(const TOptions& options, TConsoleLog& log, std::unique_ptr<TFileRecorder>& recorder)
{
    if (options.recordDir.empty())
        return true;
    recorder = std::make_unique<TFileRecorder>(QString::fromStdString(options.recordDir), options.recordKeep,
                                               [&log](const QString& line) { log.print(line); });
    recorder->setByteBudget(static_cast<qint64>(options.recordMegabytes) * 1024 * 1024);
    if (const QString error = recorder->prepare(); !error.isEmpty()) {
        std::fprintf(stderr, "krachberg: %s\n", error.toUtf8().constData());
        return false;
    }
    return true;
}

// The spectators' port: beside the game's, or where --watch-port says; the host plays on
// without it. The port the spectators watch on, 0 for none.
quint16 listenForSpectators(TSpectatorServer& spectators, const TOptions& options)
{
    const std::optional<quint16> watchPort = spectatorPort(options.watchPort, options.port);
    if (watchPort && spectators.listen(QHostAddress(QHostAddress::Any), *watchPort))
        printLine(stdout, QStringLiteral("spectators watch on TCP port %1 (at most %2)")
                              .arg(spectators.port())
                              .arg(options.maxSpectators));
    else if (watchPort)
        printLine(stdout, QStringLiteral("cannot stream to spectators on TCP port %1: %2")
                              .arg(*watchPort)
                              .arg(spectators.errorString()));
    return spectators.isListening() ? spectators.port() : 0;
}

// With --coordinator the game also gets an invitation code for players on the internet;
// whatever the coordinator says, the host plays on in the LAN. Null without it.
std::unique_ptr<TCoordinatorLink> linkToCoordinator(THost& host, const QString& name, const TOptions& options)
{
    if (options.coordinator.empty())
        return nullptr;
    auto link = std::make_unique<TCoordinatorLink>(
        host, [&host, &name] { return announcementOf(host, name); }, QString::fromStdString(options.coordinator),
        options.isPublic);
    link->setStatusSink([](const QString& line) { printLine(stdout, line); });
    link->start();
    return link;
}

} // namespace

int runDedicatedHost(int argc, char** argv, const TOptions& options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Krachberg"));

    if (!installStopSignals()) {
        std::perror("krachberg: cannot install the stop signals");
        return 1;
    }
    QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&stopNotifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        stopNotifier.setEnabled(false);
        QCoreApplication::quit();
    });

    TConsoleLog log(options.logRate);
    // The recorder outlives the host.
    std::unique_ptr<TFileRecorder> recorder;
    if (!openRecorder(options, log, recorder))
        return 1;

    TConsoleView view(log);
    THost host(nullptr, &view, options.seed);
    host.setTurnTime(options.turnTimeS);
    TSpectatorLimits spectatorLimits;
    spectatorLimits.maxSpectators = options.maxSpectators;
    TSpectatorServer spectators(spectatorLimits);
    spectators.setCurrentState([&host] { return currentStateMessage(host.session()); });
    spectators.setCountChanged([&host](std::int32_t count) { host.setSpectatorCount(count); });
    spectators.setLog([&view](const QString& line) { view.logEvent(line); });
    // The spectators come after the file: what a player was sent is kept before it is shown.
    TRecorderFanOut recorders({recorder.get(), &spectators});
    host.setRecorder(&recorders);
    host.setRejoinTime(options.rejoinTimeS);
    host.setMaxPerAddress(options.maxPerAddress);
    if (!host.startHosting(options.port, QHostAddress(QHostAddress::Any), options.gameMode).isEmpty()) {
        std::fprintf(stderr, "krachberg: cannot listen on port %u: %s\n",
                     static_cast<unsigned>(options.port), host.listenErrorReason().toUtf8().constData());
        return 1;
    }

    const quint16 announcedWatchPort = listenForSpectators(spectators, options);

    // The host answers the searches of the LAN; without that it still plays, found by address.
    const QString name = options.name.empty() ? QHostInfo::localHostName() : QString::fromLocal8Bit(options.name);
    TDiscoveryResponder responder(
        [&host, &name, announcedWatchPort] { return announcementOf(host, name, announcedWatchPort); });
    QString why;
    if (responder.start(QHostAddress(QHostAddress::Any), DiscoveryPort, &why))
        printLine(stdout, QStringLiteral("answering searches on UDP port %1 as \"%2\"").arg(responder.port()).arg(oneLine(name)));
    else
        printLine(stdout, QStringLiteral("cannot answer searches on UDP port %1: %2").arg(DiscoveryPort).arg(why));

    // With --internet the router is asked to forward the game's port; the host plays on
    // whatever it answers, and the answer is one line of the log.
    std::unique_ptr<TInternetOffer> internet;
    if (options.internet) {
        internet = std::make_unique<TInternetOffer>(std::make_unique<TRouterPortMapper>());
        QObject::connect(internet.get(), &TInternetOffer::reported, &app,
                         [](const TInternetReport& report) { printLine(stdout, report.logLine); });
        QObject::connect(internet.get(), &TInternetOffer::lost, &app,
                         [](const QString&, const QString& logLine) { printLine(stdout, logLine); });
        internet->start(host.port());
    }

    std::unique_ptr<TCoordinatorLink> link = linkToCoordinator(host, name, options);

    const int status = QCoreApplication::exec();
    link.reset();
    spectators.stop();
    host.stopHosting();
    // The port is closed on the router before the program ends, SIGTERM too.
    if (internet) {
        if (const QString detail = internet->stopNow(); !detail.isEmpty())
            printLine(stdout, QStringLiteral("internet: port mapping %1").arg(detail));
        internet.reset();
    }
    printLine(stdout, QStringLiteral("stopped"));
    return status;
}

} // namespace krachberg
