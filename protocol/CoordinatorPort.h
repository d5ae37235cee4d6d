#pragma once

#include <cstdint>

namespace krachberg {

// The TCP port a coordinator listens on unless told otherwise, one above the LAN search's.
inline constexpr std::uint16_t DefaultCoordinatorPort = 28781;

} // namespace krachberg
