#include "app/Modes.h"

#include "lobby/FormServer.h"
#include "model/Locale.h"
#include "toolkit/MessageBoxReport.h"

#include <QApplication>
#include <QLocale>

namespace krachberg {

int RunLobby(int argc, char** argv, const TOptions& options)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));
    installMessageBoxReport();
    setDecimalSeparator(QLocale::system().decimalPoint().toStdString());

    TLobbyOptions lobby;
    lobby.Port = options.Port;
    lobby.Seed = options.Seed;
    lobby.TurnTimeS = options.TurnTimeS;
    TFormServer formServer(lobby);
    // An error box left open must not keep the program alive once the lobby is closed.
    QObject::connect(&formServer, &TFormServer::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    formServer.show();
    return QApplication::exec();
}

} // namespace krachberg
