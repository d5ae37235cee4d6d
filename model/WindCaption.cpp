#include "model/WindCaption.h"

#include "model/Locale.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace krachberg {

namespace {

constexpr const char* RightArrow = "\u00bb";
constexpr const char* LeftArrow = "\u00ab";

// Every wind the game carries (-50..205) has at most three significant digits in tenths, so
// one decimal in fixed notation shows it exactly as the precision of three digits would. The
// digits are those of the integer itself: no rounding can move them, on any machine.
std::string windNumber(std::int32_t wind)
{
    const std::int64_t tenths = std::abs(static_cast<std::int64_t>(wind));
    return std::to_string(tenths / 10) + decimalSeparator() + std::to_string(tenths % 10);
}

std::string arrows(std::int32_t wind)
{
    const std::int32_t count = std::max(std::abs(wind / 10), 1);
    const char* arrow = wind > 0 ? RightArrow : LeftArrow;
    std::string text;
    for (std::int32_t i = 0; i < count; ++i)
        text += arrow;
    return text;
}

} // namespace

std::string windCaption(std::int32_t wind)
{
    if (wind == 0)
        return "Wind: \u00ab 0 \u00bb";
    if (wind > 0)
        return "Wind: " + windNumber(wind) + " " + arrows(wind);
    return "Wind: " + arrows(wind) + " " + windNumber(wind);
}

} // namespace krachberg
