#pragma once

#include <cstdint>

namespace krachberg {

// The TCP port the game listens on and connects to unless told otherwise.
inline constexpr std::uint16_t DefaultPort = 80;

} // namespace krachberg
