#include "app/Modes.h"
#include "app/WindowApplication.h"

#include "client/FormReplay.h"
#include "client/ReplayExport.h"
#include "host/Spectators.h"
#include "protocol/Invitation.h"
#include "protocol/InvitationCode.h"
#include "protocol/Recording.h"
#include "toolkit/HostAndPort.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace krachberg {

namespace {

// The recording, or one line on stderr saying what is wrong with it: read before any window
// or platform opens, so nothing else is printed with it.
bool loadRecording(const std::string& path, TRecording& recording)
{
    const QString file = QString::fromStdString(path);
    TRecordingRead read = readRecordingFile(file);
    if (read.error.isEmpty() && TReplayTimeline(read.recording).firstState() < 0)
        read.error = QStringLiteral("holds no game state");
    if (!read.error.isEmpty()) {
        std::fprintf(stderr, "krachberg: %s: %s\n", path.c_str(), read.error.toUtf8().constData());
        return false;
    }
    recording = std::move(read.recording);
    return true;
}

// The offscreen platform's notes (no runtime folder, and the like) are no business of a
// command that writes a picture; what goes wrong is still said.
void onExportMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    std::fputs(qFormatLogMessage(type, context, message).toLocal8Bit().append('\n').constData(), stderr);
}

} // namespace

int runReplay(int argc, char** argv, const TOptions& options)
{
    TRecording recording;
    if (!loadRecording(options.replayFile, recording))
        return 1;
    const std::unique_ptr<QApplication> app = openWindowApplication(argc, argv, "replay window");
    if (!app)
        return 1;
    TFormReplay replay(std::move(recording), QFileInfo(QString::fromStdString(options.replayFile)).fileName());
    replay.show();
    return QApplication::exec();
}

// The host's address with the spectators' port: the game's port (from the address, an
// invitation link, or --port) + 1, or --watch-port.
int runWatch(int argc, char** argv, const TOptions& options)
{
    QString address = QString::fromLocal8Bit(options.watchAddress).trimmed();
    // A code names a host that the coordinator reaches, perhaps only through its relay, which
    // carries players and not spectators: watching needs the host's own address.
    if (parseCodeInvitation(address)) {
        std::fprintf(stderr, "krachberg: --watch: %s\n",
                     QStringLiteral("Zuschauen geht nur mit der Adresse des Spiels, nicht mit einem Einladungscode.")
                         .toUtf8()
                         .constData());
        return 2;
    }
    if (isInvitationLink(address)) {
        QString error;
        const std::optional<TInvitation> invitation = parseInvitation(address, &error);
        if (!invitation) {
            std::fprintf(stderr, "krachberg: --watch: %s\n", error.toUtf8().constData());
            return 2;
        }
        address = joinHostAndPort(invitation->host, invitation->port);
    }
    const std::optional<THostAndPort> host = parseHostAndPort(address, options.port);
    const std::optional<quint16> port = host ? spectatorPort(options.watchPort, host->port) : std::nullopt;
    if (!host || !port || *port == 0) {
        std::fprintf(stderr, "krachberg: --watch: %s is no address to watch\n", options.watchAddress.c_str());
        return 2;
    }
    const std::unique_ptr<QApplication> app = openWindowApplication(argc, argv, "spectator's window");
    if (!app)
        return 1;
    TFormReplay watch(TLiveMode{}, joinHostAndPort(host->host, *port));
    // A host that cannot be reached is said in one line, and the window goes.
    QObject::connect(&watch, &TFormReplay::liveFailed, app.get(), [](const QString& text) {
        std::fprintf(stderr, "krachberg: %s\n", text.toUtf8().constData());
        QCoreApplication::exit(1);
    });
    watch.show();
    return QApplication::exec();
}

// No display: Qt's offscreen platform gives the paint box its font.
int runExport(int argc, char** argv, const TOptions& options)
{
    TRecording recording;
    if (!loadRecording(options.exportFile, recording))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(onExportMessage);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));

    const TReplayTimeline timeline(std::move(recording));
    QElapsedTimer clock;
    clock.start();
    const TExportResult result = exportGif(timeline, options.exporting);
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "krachberg: %s: %s\n", options.exportFile.c_str(), result.error.toUtf8().constData());
        return 1;
    }
    std::printf("%s: %d shots, %d frames of %dx%d, %lld bytes, %lld ms\n", qUtf8Printable(options.exporting.out), result.shots,
                result.frames, options.exporting.width, options.exporting.height,
                static_cast<long long>(QFileInfo(options.exporting.out).size()), static_cast<long long>(clock.elapsed()));
    return 0;
}

} // namespace krachberg
