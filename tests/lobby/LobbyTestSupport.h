#pragma once

#include "lobby/FormServer.h"
#include "tests/support/ReportedErrors.h"
#include "tests/support/Wait.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace krachberg {

class TFormClient;
class TSpiel;

inline const QString GameOverText = QStringLiteral("Spielende ist erreicht. Starten Sie ein neues Spiel.");
inline const QString WaitForPlayersText = QStringLiteral("Warten auf Mitspieler...");
inline const QString InviteText = QStringLiteral("Bitte starten Sie das Spiel");

// A lobby that hosts on a port of the system's choice on loopback, with a fixed seed.
TLobbyOptions loopbackOptions(std::uint16_t port = 0, std::uint32_t seed = 20240607);
std::unique_ptr<TFormServer> newLobby(const TLobbyOptions& options, const QString& nick);

QString statusOf(const TFormClient& form);
// A window whose nick name the host has taken: it was told to wait or invited to start. Only
// then is the next window opened, since a welcome that arrives together with the invitation
// that another player's nick name brought is read as one message.
bool waitTillNamed(const TFormClient& form);
bool aimingShown(const TFormClient& form);
bool startShown(const TFormClient& form);
// The lines of the window's chat memo.
QStringList chatLines(const TFormClient& form);
bool sameStateEverywhere(const QList<TFormClient*>& forms);

struct TAim {
    int Angle = 90;
    int Speed = 50;
    int damageDone = 0;
};

// The shot from slot that does the most damage to the other guns and none to its own, found
// by flying candidate shots on a copy of the game.
TAim pickShot(const TSpiel& spiel, int slot);

// Sets angle and speed as the player does, with the two track bars, and presses "Feuer".
void aimAndFire(TFormClient& form, const TAim& aim);

struct TGameResult {
    bool over = false;
    int shots = 0;
    QString failure;
};

// Plays the game that the windows are in until every window shows the end of the game: the
// window whose aiming controls are shown fires the best shot it finds (in fire-together mode
// the windows take it in rounds), and after each shot every window has to receive the host's
// answer before the next shot.
TGameResult playToTheEnd(const QList<TFormClient*>& forms, int maxShots = 80);

} // namespace krachberg
