#pragma once

#include <cstdint>

namespace krachberg {

// The time a player has for a shot in a take-turns game, in seconds; 0 turns the clock off.
inline constexpr std::int32_t DefaultTurnTimeS = 60;
// More would not fit the timer; a day is more than any game needs.
inline constexpr std::int32_t MaxTurnTimeS = 86400;

} // namespace krachberg
