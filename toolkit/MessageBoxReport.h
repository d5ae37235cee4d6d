#pragma once

class QMessageBox;
class QObject;
class QWidget;

namespace krachberg {

// Shows every reported error in a message box with an error icon, the application's title
// "Krachberg" as caption and the text with its full stop. The box is opened without a nested
// event loop, so the game goes on behind it. A box of a connection's error stands over the
// window that owns the connection, clear of what that window keeps clear (below), and closes
// by itself once that connection is made again.
void installMessageBoxReport();

// The controls in widget must never be covered by a box of a connection's error: a player
// window's aiming controls, whose turn clock runs while the box would stand.
void keepClearOfErrorBoxes(QWidget* widget);

// Where a box of an error of connection goes: over the window that owns connection, centred,
// above what it keeps clear; above or beside the window where it does not fit there. Nothing
// is moved for a connection that belongs to no window.
void placeConnectionErrorBox(QMessageBox& box, const QObject* connection);

} // namespace krachberg
