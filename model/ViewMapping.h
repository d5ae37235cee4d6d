#pragma once

#include <cstdint>
#include <limits>

namespace krachberg {

// The flight and the pixel mapping are specified in x87 extended precision.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the game's arithmetic needs long double with a 64-bit significand (x87 extended)");

// The view mapping: world value v (0..200) to a pixel along an extent of `pixels`, as
// trunc(pixels / 200 * v), the quotient taken first, all in extended precision.
inline long double ViewScaled(std::int32_t pixels, long double v)
{
    return static_cast<long double>(pixels) / 200 * v;
}

// The pixel that a world value falls on, or -1 when it lies outside 0..pixels-1. Values less
// than one pixel before the view truncate toward zero onto pixel 0.
inline std::int32_t ViewPixel(std::int32_t pixels, long double v)
{
    const long double scaled = ViewScaled(pixels, v);
    if (!(scaled > -1 && scaled < pixels))
        return -1;
    return static_cast<std::int32_t>(scaled);
}

} // namespace krachberg
