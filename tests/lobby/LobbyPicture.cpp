// Draws the lobby of a host in a running game of two players and writes it as a picture:
// lobby_picture docs/lobby.png
#include "LobbyTestSupport.h"

#include "client/FormClient.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

using namespace krachberg;

// Exits with 2 for a wrong call, 1 when the game or the saving fails and 0 once the picture is
// written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: lobby_picture FILE.png\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));
    TReportedErrors errors;

    // The seed is fixed instead of left to the helper's default.
    auto lobby = newLobby(loopbackOptions(0, 1234), QStringLiteral("Anna"));
    lobby->B_Server->click();
    TFormClient* anna = lobby->ClientForm;
    if (anna == nullptr || !waitTillNamed(*anna)) {
        std::fputs("lobby_picture: the host's own window was not welcomed\n", stderr);
        return 1;
    }
    lobby->E_NickName->setText(QStringLiteral("Ben"));
    lobby->B_Client->click();
    // ClientForm now points to the newest window, which is why Anna's was kept in a variable
    // before this join.
    TFormClient* ben = lobby->ClientForm;
    if (ben == nullptr ||
        !waitUntil([&] { return statusOf(*anna) == InviteText && statusOf(*ben) == InviteText; })) {
        std::fputs("lobby_picture: the players did not get together\n", stderr);
        return 1;
    }
    anna->B_Starten->click();
    // Two shots each, so that the host view shows craters and damage.
    for (int shot = 0; shot < 4; ++shot) {
        // Shots 0 and 2 are Anna's, 1 and 3 Ben's. The wait below holds until that player may aim
        // and both windows agree, so the shot is picked from a settled battlefield.
        TFormClient* shooter = shot % 2 == 0 ? anna : ben;
        if (!waitUntil([&] { return aimingShown(*shooter) && sameStateEverywhere({anna, ben}); })) {
            std::fputs("lobby_picture: no turn came\n", stderr);
            return 1;
        }
        aimAndFire(*shooter, pickShot(shooter->session().Spiel(), shooter->session().PlayerNo()));
    }
    // After the fourth shot the turn is Anna's again; waiting for it brings that shot's outcome
    // into the picture.
    waitUntil([&] { return aimingShown(*anna) && sameStateEverywhere({anna, ben}); });
    // Only the text of the nick field changes; nobody joins as Cleo.
    lobby->E_NickName->setText(QStringLiteral("Cleo"));
    if (!lobby->grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "lobby_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
