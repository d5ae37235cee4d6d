#pragma once

#include <QString>

#include <cstdint>

namespace krachberg {

// The host's chat texts about who came and went, without the "Krachberg: " in front: a player
// who has joined under its nick name, one who has left, and one whose gun is out.
QString joinNotice(const QString& nick);
QString leaveNotice(const QString& nick);
QString knockOutNotice(const QString& nick);
// How many watch the game that starts: "3 Zuschauer."
QString spectatorCountNotice(std::int32_t count);

} // namespace krachberg
