// Writes a picture of the player window in a running game: a player aiming on a fresh
// landscape after another's shot, with a little chat.
//
// Usage: player_window_picture [output file, default docs/player-window.png]

#include "client/FormClient.h"
#include "model/Random.h"
#include "model/Spiel.h"
#include "protocol/Messages.h"
#include "toolkit/ClientSocket.h"
#include "tests/support/ShotAt.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace krachberg;

// Builds a game model in memory and sends its state string over a loopback socket to a real player
// window, for which this program plays the host. The window has to be connected before the first
// message, and the welcome that gives it its slot goes out before the state. Two slider positions
// then set the aim, and the window is grabbed into a PNG. A step that fails prints one line to
// stderr and ends the run with a failure code.
int main(int argc, char** argv)
{
    // Qt reads the platform when QApplication is constructed, so it is set before that; a value
    // from the caller's environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/player-window.png");

    TRandom generator(1998);
    TSpiel game;
    game.NewLandscape(generator);
    for (int i = 0; i < 4; ++i)
        game.AddPlayer();
    game.Turn = 1;
    game.Fire(shotAt(game, 1, 3, 1));
    game.Turn = 2;
    game.ChangeWind(generator);

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fputs("cannot listen on loopback\n", stderr);
        return EXIT_FAILURE;
    }
    TFormClient form;
    form.show();
    form.cs->setAddress(QStringLiteral("127.0.0.1"));
    form.cs->setPort(server.serverPort());
    form.cs->open();
    form.setWindowTitle(QStringLiteral("Anna"));
    if (!waitUntil([&] { return server.hasPendingConnections() && form.cs->isConnected(); })) {
        std::fputs("the window did not connect\n", stderr);
        return EXIT_FAILURE;
    }
    QTcpSocket* host = server.nextPendingConnection();
    // Waits for the socket's read signal after each message, so that the next one is not sent
    // before this one arrived. The signal is connected before the write so that it cannot be
    // missed.
    auto say = [&](const QByteArray& message) {
        bool read = false;
        const auto connection = QObject::connect(form.cs, &TClientSocket::read, [&read] { read = true; });
        host->write(message);
        host->flush();
        const bool done = waitUntil([&read] { return read; });
        QObject::disconnect(connection);
        return done;
    };
    const std::string state = game.StateToString();
    const bool played = say(hostMessage(THostCode::Welcome, welcomePayload(2, 2))) &&
                        say("050:Ben: Na, wer traut sich?") && say("050:Cem: Vorsicht, der Wind dreht!") &&
                        say(hostMessage(THostCode::NextMove, QByteArrayView(state.data(), qsizetype(state.size()))));
    if (!played) {
        std::fputs("the window did not follow the game\n", stderr);
        return EXIT_FAILURE;
    }
    // The track bar runs against the angle, so this position stands for an angle of 62.
    form.tb_winkel->setValue(MaxAimAngle - 62);
    form.tb_speed->setValue(68);
    QCoreApplication::processEvents();

    if (!form.grab().save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
