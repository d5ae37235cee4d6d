#include "model/Extended.h"

// Only the software number needs this file; with long double everything is inline.
#if !KRACHBERG_EXTENDED_IS_LONG_DOUBLE

// The intmax_t functions of MPFR need <cstdint> first.
#include <cstdint>

#include <mpfr.h>

namespace krachberg {

namespace {

// The x87 significand: MPFR numbers of this precision hold every extended number exactly.
constexpr mpfr_prec_t ExtendedBits = 64;

// One MPFR number of the extended precision, for the length of a call.
class TMpfrNumber {
public:
    TMpfrNumber() { mpfr_init2(m_value, ExtendedBits); }
    ~TMpfrNumber() { mpfr_clear(m_value); }
    TMpfrNumber(const TMpfrNumber&) = delete;
    TMpfrNumber& operator=(const TMpfrNumber&) = delete;

    mpfr_ptr get() { return m_value; }

private:
    mpfr_t m_value;
};

// A finite extended number is ±significand × 2^(exponent - 64) with a 64-bit significand, which
// both sides take and give exactly.
void toMpfr(mpfr_ptr out, const TExtended& v)
{
    int exponent = 0;
    const TExtended fraction = frexp(abs(v), &exponent);
    const auto significand = static_cast<std::uint64_t>(ldexp(fraction, ExtendedBits));
    mpfr_set_uj_2exp(out, significand, exponent - ExtendedBits, MPFR_RNDN);
    if (v < 0)
        mpfr_neg(out, out, MPFR_RNDN);
}

TExtended fromMpfr(mpfr_ptr v)
{
    if (mpfr_zero_p(v))
        return 0;
    const bool negative = mpfr_signbit(v) != 0;
    const mpfr_exp_t exponent = mpfr_get_exp(v);
    mpfr_abs(v, v, MPFR_RNDN);
    mpfr_mul_2si(v, v, ExtendedBits - exponent, MPFR_RNDN);
    const TExtended magnitude = ldexp(TExtended(mpfr_get_uj(v, MPFR_RNDN)),
                                      static_cast<int>(exponent - ExtendedBits));
    return negative ? -magnitude : magnitude;
}

template <int (*Function)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
TExtended rounded(const TExtended& v)
{
    TMpfrNumber argument;
    TMpfrNumber result;
    toMpfr(argument.get(), v);
    Function(result.get(), argument.get(), MPFR_RNDN);
    return fromMpfr(result.get());
}

} // namespace

TExtended extendedSin(TExtendedArg v)
{
    return rounded<mpfr_sin>(v);
}

TExtended extendedCos(TExtendedArg v)
{
    return rounded<mpfr_cos>(v);
}

TExtended operator""_ext(const char* digits)
{
    return TExtended(digits);
}

} // namespace krachberg

#endif
