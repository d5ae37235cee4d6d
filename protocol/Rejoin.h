#pragma once

#include <cstdint>

namespace krachberg {

// How long a host keeps the gun of a player whose connection ended without a farewell, by
// default, in seconds (its --rejoin-time): long enough for Wi-Fi that comes back, a laptop
// lid opened again or a program started anew. Player windows and computer players try to
// come back for as long, since they cannot know the host's own choice.
inline constexpr std::int32_t DefaultRejoinTimeS = 90;
// A day is more than any break needs, and keeps the milliseconds far inside 32 bits.
inline constexpr std::int32_t MaxRejoinTimeS = 86400;

// Who may take a waiting gun back, and how it proves it: protocol/RejoinToken.h.

} // namespace krachberg
