#pragma once

#include <cstdint>
#include <string>

namespace krachberg {

// The battlefield's wind caption, UTF-8: "Wind: 2.5 »»" for 25, "Wind: «« 2.5" for -25,
// "Wind: « 0 »" for no wind. One arrow per ten units of wind, at least one; the number is a
// tenth of the wind with one decimal, written with the locale's decimal separator.
std::string windCaption(std::int32_t wind);

} // namespace krachberg
