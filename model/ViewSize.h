#pragma once

namespace krachberg {

// The battlefield as the player window shows it at its design size, in pixels: what the
// replay window shows, what pictures and exported games are drawn at unless told otherwise.
inline constexpr int ViewWidth = 458;
inline constexpr int ViewHeight = 272;

} // namespace krachberg
