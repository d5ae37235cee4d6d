#pragma once

#include <cstdint>
#include <string>

namespace krachberg {

// A number as it can stand in a test case's name, which takes letters, digits and "_" only:
// "Minus40" for -40.
inline std::string caseNumber(std::int64_t value)
{
    return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}

} // namespace krachberg
