#include "app/Modes.h"
#include "app/WindowApplication.h"

#include "app/LogLine.h"
#include "lobby/FormServer.h"
#include "model/Locale.h"
#include "toolkit/MessageBoxReport.h"

#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace krachberg {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt ends the program with an abort when it finds no display. Without any sign of one (over
// ssh, in a service) the lobby says so instead; a platform named in QT_QPA_PLATFORM is left
// to Qt.
bool hasDisplay()
{
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// A display that is named but cannot be opened (a stale DISPLAY, a platform that is not
// there) also ends Qt with a fatal message and an abort. While QApplication opens the display,
// Qt's messages wait in openingMessages; a fatal one is replaced by the lobby's own line and
// status 1. Once the display is open the waiting messages go out.
QStringList* openingMessages = nullptr;
std::string cannotOpenText;

void onOpeningMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(cannotOpenText.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    openingMessages->append(qFormatLogMessage(type, context, message));
}

std::string displayName()
{
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (isSet(name))
            return std::string(name) + "=" + std::getenv(name);
    return {};
}

} // namespace

std::unique_ptr<QApplication> openWindowApplication(int& argc, char** argv, const char* window)
{
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "krachberg: no display for the %s (neither DISPLAY nor WAYLAND_DISPLAY is set);"
                     " --server and --bot need none\n",
                     window);
        return nullptr;
    }
    cannotOpenText = "krachberg: cannot open the display for the " + std::string(window) + " (" + displayName() +
                     "); --server and --bot need none\n";
    QStringList waiting;
    openingMessages = &waiting;
    const QtMessageHandler previousHandler = qInstallMessageHandler(onOpeningMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    openingMessages = nullptr;
    for (const QString& line : waiting)
        printLine(stderr, line);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));
    installMessageBoxReport();
    setDecimalSeparator(QLocale::system().decimalPoint().toStdString());
    return app;
}

int runLobby(int argc, char** argv, const TOptions& options)
{
    const std::unique_ptr<QApplication> app = openWindowApplication(argc, argv, "lobby window");
    if (!app)
        return 1;

    TLobbyOptions lobby;
    lobby.port = options.port;
    lobby.seed = options.seed;
    lobby.turnTimeS = options.turnTimeS;
    lobby.rejoinTimeS = options.rejoinTimeS;
    lobby.maxPerAddress = options.maxPerAddress;
    lobby.gameMode = options.gameMode;
    lobby.name = QString::fromLocal8Bit(options.name);
    lobby.watchPort = options.watchPort;
    lobby.maxSpectators = options.maxSpectators;
    lobby.searchLan = true;
    lobby.joinAddress = QString::fromStdString(options.joinAddress);
    lobby.coordinator = QString::fromStdString(options.coordinator);
    lobby.isPublic = options.isPublic;
    // The lobby's host keeps its last games in the user's data folder.
    lobby.recordingsDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/games");
    TFormServer formServer(lobby);
    // An error box left open must not keep the program alive once the lobby is closed.
    QObject::connect(&formServer, &TFormServer::closed, app.get(), &QCoreApplication::quit, Qt::QueuedConnection);
    formServer.show();
    return QApplication::exec();
}

} // namespace krachberg
