#pragma once

#include <cstdint>
#include <limits>

// The game's arithmetic is the x87 extended format: a 64-bit significand, the exponent range
// -16382..16383, round to nearest with ties to even. On x86-64 that is long double. Elsewhere
// long double is something else (IEEE quadruple precision on arm64, whose extra bits move pixel
// edges), and TExtended is a software number of exactly the x87 format. KRACHBERG_SOFT_EXTENDED
// builds the software number on x86-64 too, so that it can be held against long double there.
#if defined(__x86_64__) && !defined(KRACHBERG_SOFT_EXTENDED)
#define KRACHBERG_EXTENDED_IS_LONG_DOUBLE 1
#include <cmath>
#else
#include <boost/multiprecision/cpp_bin_float.hpp>
#endif

namespace krachberg {

#if KRACHBERG_EXTENDED_IS_LONG_DOUBLE

static_assert(std::numeric_limits<long double>::digits == 64,
              "the game's arithmetic needs long double with a 64-bit significand (x87 extended)");

using TExtended = long double;

inline TExtended extendedSin(TExtended v)
{
    return std::sin(v);
}

inline TExtended extendedCos(TExtended v)
{
    return std::cos(v);
}

// A decimal constant of the game, as the extended number nearest to it: 0.001_ext.
constexpr TExtended operator""_ext(long double value)
{
    return value;
}

#else

// Every operation rounds its exact result once to the 64-bit significand; no expression
// templates, which could evaluate an expression other than the one written.
using TExtended = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<64, boost::multiprecision::digit_base_2, void, std::int16_t,
                                         -16382, 16383>,
    boost::multiprecision::et_off>;

static_assert(std::numeric_limits<TExtended>::digits == 64, "the x87 significand has 64 bits");

// Sine and cosine rounded to nearest from the exact value (MPFR at 64 bits), as x86-64's long
// double functions give them for the game's angles.
TExtended extendedSin(TExtended v);
TExtended extendedCos(TExtended v);

// A decimal constant of the game, as the extended number nearest to it: 0.001_ext. The decimal
// is read from its digits as written; going through this machine's long double would round
// twice. Constants are read once, into named constants.
TExtended operator""_ext(const char* digits);

#endif

} // namespace krachberg
