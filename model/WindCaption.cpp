#include "model/WindCaption.h"

#include "model/Locale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace krachberg {

namespace {

constexpr const char* RightArrow = "\u00bb";
constexpr const char* LeftArrow = "\u00ab";

// Every wind the game carries (-50..205) has at most three significant digits in tenths, so
// one decimal in fixed notation shows it exactly as the precision of three digits would.
std::string windNumber(std::int32_t wind)
{
    const long double tenths = std::fabs(static_cast<long double>(wind) / 10);
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, tenths, std::chars_format::fixed, 1);
    std::string number;
    for (const char* c = digits; c != result.ptr; ++c) {
        if (*c == '.')
            number += decimalSeparator();
        else
            number += *c;
    }
    return number;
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
