#include "app/Modes.h"

#include "host/lobby/FormServer.h"
#include "model/Locale.h"
#include "toolkit/MessageBoxReport.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstdlib>

namespace krachberg {

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt ends the program with an abort when it finds no display. Without any sign of one (over
// ssh, in a service) the lobby says so instead; a platform named in QT_QPA_PLATFORM is left
// to Qt.
bool HasDisplay()
{
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

} // namespace

int RunLobby(int argc, char** argv, const TOptions& options)
{
    if (!HasDisplay()) {
        std::fputs("krachberg: no display for the lobby window (neither DISPLAY nor WAYLAND_DISPLAY is set);"
                   " --server and --bot need none\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));
    InstallMessageBoxReport();
    SetDecimalSeparator(QLocale::system().decimalPoint().toStdString());

    TLobbyOptions lobby;
    lobby.Port = options.Port;
    lobby.Seed = options.Seed;
    lobby.GameMode = options.GameMode;
    TFormServer formServer(lobby);
    // An error box left open must not keep the program alive once the lobby is closed.
    QObject::connect(&formServer, &TFormServer::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    formServer.show();
    return QApplication::exec();
}

} // namespace krachberg
