#pragma once

namespace krachberg {

// Shows every reported error in a message box with an error icon, the application's title
// "Krachberg" as caption and the text with its full stop. The box is opened without a nested
// event loop, so the game goes on behind it.
void installMessageBoxReport();

} // namespace krachberg
