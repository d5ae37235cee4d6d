#include "app/Modes.h"

#include "lobby/FormServer.h"
#include "model/Locale.h"
#include "toolkit/MessageBoxReport.h"

#include <QApplication>
#include <QLocale>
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

int runLobby(int argc, char** argv, const TOptions& options)
{
    if (!hasDisplay()) {
        std::fputs("krachberg: no display for the lobby window (neither DISPLAY nor WAYLAND_DISPLAY is set);"
                   " --server and --bot need none\n",
                   stderr);
        return 1;
    }
    cannotOpenText = "krachberg: cannot open the display for the lobby window (" + displayName() +
                     "); --server and --bot need none\n";
    QStringList waiting;
    openingMessages = &waiting;
    const QtMessageHandler previousHandler = qInstallMessageHandler(onOpeningMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    openingMessages = nullptr;
    for (const QString& line : waiting)
        std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));
    installMessageBoxReport();
    setDecimalSeparator(QLocale::system().decimalPoint().toStdString());

    TLobbyOptions lobby;
    lobby.port = options.port;
    lobby.seed = options.seed;
    lobby.turnTimeS = options.turnTimeS;
    lobby.rejoinTimeS = options.rejoinTimeS;
    lobby.gameMode = options.gameMode;
    TFormServer formServer(lobby);
    // An error box left open must not keep the program alive once the lobby is closed.
    QObject::connect(&formServer, &TFormServer::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    formServer.show();
    return QApplication::exec();
}

} // namespace krachberg
