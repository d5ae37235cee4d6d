#pragma once

#include <cstdint>
#include <string_view>

namespace krachberg {

// What a computer player does unless told otherwise; the lobby's "Computer" button and
// `krachberg --bot` both start from these.
inline constexpr std::string_view DefaultBotNick = "Computer";
// Levels run from 1 to BestBotLevel, which aims as well as the search allows (aimError).
inline constexpr std::int32_t BestBotLevel = 3;
inline constexpr std::int32_t DefaultBotLevel = BestBotLevel;
// Long enough for people at the table to follow each shot.
inline constexpr std::int32_t DefaultBotDelayMs = 800;

} // namespace krachberg
