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

#include <bit>
#endif

namespace krachberg {

#if KRACHBERG_EXTENDED_IS_LONG_DOUBLE

static_assert(std::numeric_limits<long double>::digits == 64,
              "the game's arithmetic needs long double with a 64-bit significand (x87 extended)");

using TExtended = long double;
// How a TExtended is handed to a function: a machine number by value.
using TExtendedArg = TExtended;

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

// A float as an extended number (exactly), and an extended number rounded to float.
inline TExtended extendedFrom(float v)
{
    return v;
}

inline float roundedToFloat(TExtended v)
{
    return static_cast<float>(v);
}

#else

// Every operation rounds its exact result once to the 64-bit significand; no expression
// templates, which could evaluate an expression other than the one written.
using TExtended = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<64, boost::multiprecision::digit_base_2, void, std::int16_t,
                                         -16382, 16383>,
    boost::multiprecision::et_off>;

static_assert(std::numeric_limits<TExtended>::digits == 64, "the x87 significand has 64 bits");
// How a TExtended is handed to a function: the software number by reference, as it is no
// trivial copy.
using TExtendedArg = const TExtended&;

// Sine and cosine rounded to nearest from the exact value (MPFR at 64 bits), as x86-64's long
// double functions give them for the game's angles.
TExtended extendedSin(TExtendedArg v);
TExtended extendedCos(TExtendedArg v);

// A decimal constant of the game, as the extended number nearest to it: 0.001_ext. The decimal
// is read from its digits as written; going through this machine's long double would round
// twice. Constants are read once, into named constants.
TExtended operator""_ext(const char* digits);

// A float as an extended number (exactly), and an extended number rounded to float (to nearest,
// ties to even). The flight converts several times in every step; Boost's general conversions
// take most of a step's time, these take the bits apart directly.
inline TExtended extendedFrom(float v)
{
    const auto bits = std::bit_cast<std::uint32_t>(v);
    const std::uint32_t biased = bits >> 23 & 0xFF;
    if (biased == 0xFF)
        return TExtended(v);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    // A subnormal float has no hidden bit and the exponent of the smallest normal one.
    const std::uint32_t significand = biased == 0 ? fraction : fraction | 0x800000;
    const int exponent = (biased == 0 ? 1 : static_cast<int>(biased)) - 150;
    const TExtended magnitude = ldexp(TExtended(significand), exponent);
    return bits >> 31 ? -magnitude : magnitude;
}

inline float roundedToFloat(const TExtended& v)
{
    using TBackend = TExtended::backend_type;
    const TBackend& b = v.backend();
    static_assert(sizeof(*b.bits().limbs()) == sizeof(std::uint64_t),
                  "the significand is read as one 64-bit limb");
    // Zero, infinity and NaN have exponents of their own, beyond the range below.
    const int exponent = b.exponent();
    if (exponent < -126 || exponent > 127)
        return static_cast<float>(v);
    // v = significand * 2^(exponent - 63), the top bit set; float keeps the top 24 bits.
    const std::uint64_t significand = b.bits().limbs()[0];
    std::uint64_t kept = significand >> 40;
    const std::uint64_t rest = significand & ((std::uint64_t{1} << 40) - 1);
    const std::uint64_t half = std::uint64_t{1} << 39;
    if (rest > half || (rest == half && (kept & 1) != 0))
        ++kept;
    int floatExponent = exponent;
    if (kept == std::uint64_t{1} << 24) {
        kept >>= 1;
        ++floatExponent;
        if (floatExponent > 127)
            return static_cast<float>(v);
    }
    const std::uint32_t bits = (b.sign() ? 0x80000000u : 0u) |
                               static_cast<std::uint32_t>(floatExponent + 127) << 23 |
                               static_cast<std::uint32_t>(kept & 0x7FFFFF);
    return std::bit_cast<float>(bits);
}

#endif

} // namespace krachberg
