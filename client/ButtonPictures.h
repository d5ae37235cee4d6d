#pragma once

#include <QPixmap>

namespace krachberg {

// The pictures of the player window's buttons, drawn at the size each button shows them.
QPixmap startPicture();   // 23 x 24, a green flag
QPixmap firePicture();    // 26 x 26, a burst
QPixmap refreshPicture(); // 23 x 23, two turning arrows
QPixmap sendPicture();    // 28 x 26, a letter

} // namespace krachberg
