#pragma once

#include <QString>

class QWidget;

namespace krachberg {

class TFormClient;

// The short help of the game's windows: how to aim, fire, chat, come back and find games.
QString helpText();

// F1 in window opens the help ("Hilfe") beside the game, without a nested event loop: the
// game goes on while it is open. One help window at a time for each window.
void installHelp(QWidget* window);
// Opens (or raises) the help, centred over window; its object name is "Hilfe".
void showHelp(QWidget* window);

// The German tooltips of every control of the player window.
void describePlayerWindow(TFormClient& form);

} // namespace krachberg
