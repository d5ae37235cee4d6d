#pragma once

#include "model/Extended.h"

#include <cstdint>

namespace krachberg {

// The view mapping: world value v (0..200) to a pixel along an extent of `pixels`, as
// trunc(pixels / 200 * v), the quotient taken first, all in extended precision.
inline TExtended viewScaled(std::int32_t pixels, TExtendedArg v)
{
    return TExtended(pixels) / 200 * v;
}

// One axis of a view, its quotient pixels / 200 worked out once for many points. pixel(v) is
// viewPixel(pixels, v) to the bit.
struct TViewAxis {
    explicit TViewAxis(std::int32_t pixels)
        : pixels(pixels), perUnit(TExtended(pixels) / 200)
    {
    }

    // The pixel that a world value falls on, or -1 when it lies outside 0..pixels-1. Values
    // less than one pixel before the view truncate toward zero onto pixel 0.
    std::int32_t pixel(TExtendedArg v) const
    {
        const TExtended scaled = perUnit * v;
        if (!(scaled > -1 && scaled < pixels))
            return -1;
        return static_cast<std::int32_t>(scaled);
    }

    // The pixel edge at a world value, trunc(viewScaled(pixels, v)); unlike a pixel it may lie
    // outside the view.
    std::int32_t edge(TExtendedArg v) const { return static_cast<std::int32_t>(perUnit * v); }

    std::int32_t pixels;
    TExtended perUnit;
};

// The pixel that a world value falls on, or -1 when it lies outside 0..pixels-1. Values less
// than one pixel before the view truncate toward zero onto pixel 0.
inline std::int32_t viewPixel(std::int32_t pixels, TExtendedArg v)
{
    return TViewAxis(pixels).pixel(v);
}

} // namespace krachberg
