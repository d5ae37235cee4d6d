#pragma once

#include <cstdint>
#include <limits>

namespace krachberg {

// The flight and the pixel mapping are specified in x87 extended precision.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the game's arithmetic needs long double with a 64-bit significand (x87 extended)");

// The view mapping: world value v (0..200) to a pixel along an extent of `pixels`, as
// trunc(pixels / 200 * v), the quotient taken first, all in extended precision.
inline long double viewScaled(std::int32_t pixels, long double v)
{
    return static_cast<long double>(pixels) / 200 * v;
}

// One axis of a view, its quotient pixels / 200 worked out once for many points. pixel(v) is
// viewPixel(pixels, v) to the bit.
struct TViewAxis {
    explicit TViewAxis(std::int32_t pixels)
        : pixels(pixels), perUnit(static_cast<long double>(pixels) / 200)
    {
    }

    // The pixel that a world value falls on, or -1 when it lies outside 0..pixels-1. Values
    // less than one pixel before the view truncate toward zero onto pixel 0.
    std::int32_t pixel(long double v) const
    {
        const long double scaled = perUnit * v;
        if (!(scaled > -1 && scaled < pixels))
            return -1;
        return static_cast<std::int32_t>(scaled);
    }

    // The pixel edge at a world value, trunc(viewScaled(pixels, v)); unlike a pixel it may lie
    // outside the view.
    std::int32_t edge(long double v) const { return static_cast<std::int32_t>(perUnit * v); }

    std::int32_t pixels;
    long double perUnit;
};

// The pixel that a world value falls on, or -1 when it lies outside 0..pixels-1. Values less
// than one pixel before the view truncate toward zero onto pixel 0.
inline std::int32_t viewPixel(std::int32_t pixels, long double v)
{
    return TViewAxis(pixels).pixel(v);
}

} // namespace krachberg
