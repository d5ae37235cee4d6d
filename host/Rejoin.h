#pragma once

#include <QString>

#include <cstdint>

namespace krachberg {

// The host's chat texts about a player whose connection broke during a game, without the
// "Krachberg: " in front, each told once per event: the player is gone for now and may come
// back within `seconds`; its turn is passed on; it is back.
QString goneForNowNotice(const QString& nick, std::int32_t seconds);
QString absentSkipNotice(const QString& nick);
QString backNotice(const QString& nick);

} // namespace krachberg
