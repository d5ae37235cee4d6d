#pragma once

#include <cstdint>

namespace krachberg {

// An export draws at most this many pictures unless told more (`--max-frames`): a long
// evening's game of a hundred shots takes about 5,000, while a forged recording of the
// largest size that is read would keep a machine drawing for many minutes and write hundreds
// of megabytes. The count is known before the first picture is drawn, so an export over it
// costs nothing.
inline constexpr std::int32_t DefaultMaxExportFrames = 10000;

} // namespace krachberg
