/*
 * Gives the lobby's controls their German tooltips in a single pass and changes nothing else about
 * them. A label and the field or list it belongs to mostly share one string, so that pointing at
 * either shows the same help.
 */
#include "lobby/LobbyHelp.h"

#include "lobby/FormServer.h"
#include "toolkit/PaintBox.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace krachberg {

// The controls are used without null checks, so call this once the form has created all of them.
void describeLobby(TFormServer& lobby)
{
    lobby.B_Server->setToolTip(QStringLiteral("Ein Spiel auf diesem Rechner anbieten; andere treten über seine Adresse bei"));
    const QString spielart = QStringLiteral("Ob die Spieler der Reihe nach feuern oder alle zugleich");
    lobby.RG_Spielart->setToolTip(spielart);
    // findChildren sees only the buttons that exist at this moment; one added to the group later
    // gets no text from here.
    for (QRadioButton* item : lobby.RG_Spielart->findChildren<QRadioButton*>())
        item->setToolTip(spielart);
    lobby.LB_Connected->setToolTip(
        QStringLiteral("Die Spieler dieses Servers; ein Rechtsklick auf einen Computerspieler entfernt ihn"));
    lobby.B_Client->setToolTip(QStringLiteral("Dem Spiel unter \"Server:\" mit dem Namen unter \"Nick:\" beitreten"));
    const QString address = QStringLiteral("Adresse oder Name des Servers, auch mit :PORT");
    lobby.E_Address->setToolTip(address);
    lobby.Label2->setToolTip(address);
    const QString nick = QStringLiteral("Ihr Name im Spiel");
    lobby.E_NickName->setToolTip(nick);
    lobby.Label3->setToolTip(nick);
    lobby.Label1->setToolTip(QStringLiteral("Die Spieler dieses Servers"));
    lobby.Anzeige->setToolTip(QStringLiteral("Die Landschaft des Spiels. F1: Hilfe"));
    lobby.B_NeueLandschaft->setToolTip(QStringLiteral("Eine neue Landschaft für alle Spieler"));
    lobby.B_Computer->setToolTip(QStringLiteral("Einen Computerspieler ins Spiel dieses Servers holen"));
    lobby.L_ServerAddress->setToolTip(QStringLiteral("Unter dieser Adresse treten andere dem Spiel bei"));
    const QString games = QStringLiteral("Die Spiele im lokalen Netz; ein Doppelklick tritt bei");
    lobby.Label4->setToolTip(games);
    lobby.LB_Spiele->setToolTip(games);
    lobby.B_Aufnahmen->setToolTip(QStringLiteral("Die aufgenommenen Spiele ansehen und abspielen"));
    // The only tooltip set on a condition: a text already there, such as one about a particular
    // game, is kept. For the same reason a second call leaves this button alone.
    if (lobby.B_ZurueckInsSpiel->toolTip().isEmpty())
        lobby.B_ZurueckInsSpiel->setToolTip(QStringLiteral("Mit demselben Namen ins letzte Spiel zurück"));
    lobby.CB_Internet->setToolTip(QStringLiteral(
        "Beim Start des Servers den Router bitten, den Port des Spiels für Mitspieler im Internet freizugeben"));
    lobby.B_Einladung->setToolTip(
        QStringLiteral("Einen Link krachberg://ADRESSE:PORT zu diesem Spiel in die Zwischenablage legen"));
    lobby.L_Internet->setToolTip(QStringLiteral("Ob und unter welcher Adresse das Spiel im Internet erreichbar ist"));
    // This one is an action, not a widget: a QMenu shows the tooltips of its actions only when its
    // toolTipsVisible property is on.
    lobby.A_ComputerEntfernen->setToolTip(QStringLiteral("Diesen Computerspieler aus dem Spiel nehmen"));
}

} // namespace krachberg
