// The game's extended number must be the x87 format to the last bit on every processor: its
// precision and range, its rounding, its decimal constants and its sine and cosine. On x86-64
// the software number (tests_model_soft) is also held against long double itself.

#include "ModelTestSupport.h"

#include "model/Extended.h"
#include "model/Flight.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace krachberg::test {
namespace {

// An extended number as sign, 64-bit significand and exponent: value = significand * 2^exponent.
struct TBits {
    bool negative = false;
    std::uint64_t significand = 0;
    std::int32_t exponent = 0;

    friend bool operator==(const TBits&, const TBits&) = default;
};

void PrintTo(const TBits& b, std::ostream* os)
{
    *os << (b.negative ? "-" : "+") << "0x" << std::hex << b.significand << std::dec << " * 2^"
        << b.exponent;
}

TBits bitsOf(const TExtended& v)
{
    using std::abs;
    using std::frexp;
    using std::ldexp;
    if (v == 0)
        return {};
    int exponent = 0;
    const TExtended fraction = frexp(abs(v), &exponent);
    return {v < 0, static_cast<std::uint64_t>(ldexp(fraction, 64)), exponent - 64};
}

TExtended power2(int exponent)
{
    using std::ldexp;
    return ldexp(TExtended(1), exponent);
}

TEST(Extended, HasTheX87PrecisionRangeAndRounding)
{
    using std::isinf;
    EXPECT_EQ(std::numeric_limits<TExtended>::digits, 64);
    const TExtended largest = power2(16383) + (power2(16383) - power2(16383 - 63));
    EXPECT_FALSE(isinf(largest)) << "the largest finite number";
    EXPECT_EQ(bitsOf(largest), (TBits{false, ~0ull, 16383 - 63}));
    EXPECT_TRUE(isinf(power2(16383) * 2)) << "beyond the exponent range";

    const TExtended one = 1;
    EXPECT_NE(one + power2(-63), one) << "the last bit of the significand";
    EXPECT_EQ(one + power2(-64), one) << "a tie rounds to the even neighbour below";
    EXPECT_EQ(one + power2(-63) + power2(-64), one + power2(-62)) << "a tie rounds to the even neighbour above";
    EXPECT_GT(one + (power2(-64) + power2(-100)), one) << "above the tie rounds up";
    EXPECT_LT(one - power2(-64), one) << "below 1 the last bit is 2^-64";
    EXPECT_EQ(one - power2(-65), one) << "a tie below 1 rounds to the even neighbour";
    EXPECT_EQ(one / 3 * 3, one);
    EXPECT_EQ(bitsOf(one / 3), (TBits{false, 0xAAAAAAAAAAAAAAABull, -65}));
    EXPECT_EQ(bitsOf(TExtended(2) / 3), (TBits{false, 0xAAAAAAAAAAAAAAABull, -64}));
    EXPECT_EQ(bitsOf(power2(16383)), (TBits{false, 1ull << 63, 16383 - 63}));
    EXPECT_EQ(bitsOf(power2(-16382)), (TBits{false, 1ull << 63, -16382 - 63}));
}

TEST(Extended, DecimalConstantsAreTheNearestExtendedNumbers)
{
    EXPECT_EQ(bitsOf(0.001_ext), (TBits{false, 0x83126E978D4FDF3Bull, -73}));
    EXPECT_EQ(bitsOf(TFlight::GravityStep), (TBits{false, 0x83126E978D4FDF3Bull, -73}));
    EXPECT_EQ(bitsOf(3.1415927_ext), (TBits{false, 0xC90FDAD3F68CB9B7ull, -62}));
    EXPECT_EQ(bitsOf(0.9_ext), (TBits{false, 0xE666666666666666ull, -64}));
}

// The launch as x86-64 stores it: rad, and the sine and cosine of rad times the speed, rounded to
// float. The sine and cosine themselves may differ from x86-64's in the last of their 64 bits
// (its long double functions are not always rounded to nearest); the stored floats may not.
TEST(Extended, LaunchAsOnX86)
{
    struct Case {
        std::int32_t angle;
        std::int32_t speed;
        float rad;
        float vx;
        float vy;
    };
    const Case cases[] = {
        {0, 100, 0.0f, 1.0f, -0.0f},
        {1, 100, 0.0174532924f, 0.99984771f, -0.0174524058f},
        {45, 37, 0.785398185f, 0.261629492f, -0.261629522f},
        {82, 100, 1.43116999f, 0.139173105f, -0.990268052f},
        {90, 100, 1.57079637f, -4.37113883e-08f, -1.0f},
        {135, 64, 2.3561945f, -0.452548355f, -0.452548325f},
        {180, 100, 3.14159274f, -1.0f, 8.74227766e-08f},
        {-90, 50, -1.57079637f, -2.18556941e-08f, 0.5f},
        {270, 100, 4.71238899f, 1.19248806e-08f, 1.0f},
        {2972, 100, 51.8711853f, -0.0348994285f, -0.999390841f},
        {100000, 100, 1745.32922f, 0.173620254f, 0.984812677f},
        {-7777777, 73, -135747.812f, 0.670639038f, -0.288345814f},
        {2147483647, 100, 37480660.0f, -0.364304781f, -0.931279778f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << ", speed " << c.speed);
        const TFlight f = TFlight::launch(MakeShot(1, c.angle, c.speed, 0), 0, 0);
        EXPECT_EQ(f.rad, c.rad);
        EXPECT_EQ(f.vx, c.vx);
        EXPECT_EQ(f.vy, c.vy);
    }
}

#if defined(KRACHBERG_SOFT_EXTENDED) && defined(__x86_64__)

// The launch in the software number against the launch in long double: every angle and speed
// of the aiming ranges, and angles that the edit fields take far beyond them. At angles like 82
// and 2972 the sine or cosine differs in its last bit, but no stored float does.
TEST(ExtendedAgainstX87, LaunchesAsInLongDouble)
{
    std::int32_t wrong = 0;
    auto check = [&](std::int32_t angle, std::int32_t speed) {
        const TFlight f = TFlight::launch(MakeShot(1, angle, speed, 0), 0, 0);
        const float rad = static_cast<float>(static_cast<long double>(angle) * 1 / 180 * 3.1415927L);
        const float vy = static_cast<float>(std::sin(static_cast<long double>(rad)) *
                                            -static_cast<long double>(speed) / 100);
        const float vx = static_cast<float>(std::cos(static_cast<long double>(rad)) *
                                            static_cast<long double>(speed) / 100);
        if (f.rad != rad || f.vx != vx || f.vy != vy) {
            ADD_FAILURE() << "angle " << angle << ", speed " << speed;
            ++wrong;
        }
    };
    for (std::int32_t angle = 0; angle <= 180 && wrong < 10; ++angle)
        for (std::int32_t speed = 0; speed <= 100; ++speed)
            check(angle, speed);
    for (std::int32_t angle = -20000; angle <= 20000 && wrong < 10; angle += 7) {
        check(angle, 37);
        check(angle, 100);
    }
}

// Every rounding the flight and the view make: a float plus an extended number rounded to
// float, a product and a quotient truncated to an integer.
TEST(ExtendedAgainstX87, RoundsAndTruncatesAsX87)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<float> small(-2.0f, 2.0f);
    std::uniform_real_distribution<float> world(-300.0f, 300.0f);
    std::uniform_int_distribution<std::int32_t> spread(-60, 10);
    std::int32_t wrong = 0;
    for (std::int32_t i = 0; i < 200000 && wrong < 10; ++i) {
        const float a = world(random);
        const float b = std::ldexp(small(random), spread(random));
        const std::int32_t wind = static_cast<std::int32_t>(random() % 201) - 100;
        const std::int32_t pixels = static_cast<std::int32_t>(random() % 4000);
        const bool same =
            roundedToFloat(extendedFrom(a) + extendedFrom(b)) == static_cast<float>(static_cast<long double>(a) + b) &&
            roundedToFloat(TFlight::windPush(wind) + extendedFrom(b)) ==
                static_cast<float>(static_cast<long double>(wind) / 300000 + b) &&
            roundedToFloat(TFlight::GravityStep + extendedFrom(b)) == static_cast<float>(0.001L + b) &&
            static_cast<std::int32_t>(TExtended(pixels) / 200 * extendedFrom(a)) ==
                static_cast<std::int32_t>(static_cast<long double>(pixels) / 200 * a);
        if (!same) {
            ADD_FAILURE() << "a " << a << ", b " << b << ", wind " << wind << ", pixels " << pixels;
            ++wrong;
        }
    }
}

// The conversions at their edges: ties, the carry into the next power of two, subnormal floats,
// overflow, zero, infinity and NaN.
TEST(ExtendedAgainstX87, ConvertsFloatsAtTheEdgesAsX87)
{
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float largest = std::numeric_limits<float>::max();
    const long double ties[] = {
        1.0L + 0x1p-24L,          1.0L + 0x3p-24L,         1.0L + 0x1p-24L + 0x1p-60L,
        2.0L - 0x1p-25L,          -(1.0L + 0x1p-24L),      0x1p-126L - 0x1p-150L,
        0x1p-149L * 1.5L,         0x1p-150L,               static_cast<long double>(largest) + 0x1p103L,
        static_cast<long double>(largest) * 2,             0x1p-16000L,
        0x1p16000L,               0.0L,                    -0.0L,
    };
    for (const long double v : ties) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(v));
        int exponent = 0;
        const long double fraction = std::frexp(std::fabs(v), &exponent);
        const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        TExtended e = ldexp(TExtended(significand), exponent - 64);
        if (std::signbit(v))
            e = -e;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(roundedToFloat(e)),
                  std::bit_cast<std::uint32_t>(static_cast<float>(v)));
    }
    const float floats[] = {0.0f, -0.0f, tiny, -tiny, 0x1p-127f, std::numeric_limits<float>::min(),
                            largest, -largest, 1.0f, 150.05002f, std::numeric_limits<float>::infinity()};
    for (const float f : floats) {
        SCOPED_TRACE(testing::Message() << f);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(roundedToFloat(extendedFrom(f))), std::bit_cast<std::uint32_t>(f));
        EXPECT_EQ(extendedFrom(f), TExtended(f));
    }
    using std::isnan;
    EXPECT_TRUE(isnan(extendedFrom(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(roundedToFloat(extendedFrom(std::numeric_limits<float>::quiet_NaN()))));
}

// Whole flights of the software model against the flight in long double, as the game defines
// it, over random shots in the aiming ranges on random landscapes.
TEST(ExtendedAgainstX87, FlightsComeToRestAsInLongDouble)
{
    std::mt19937 random(7);
    std::int32_t wrong = 0;
    for (std::int32_t i = 0; i < 3000 && wrong < 10; ++i) {
        TRandom generator(static_cast<std::uint32_t>(random()));
        TSpiel spiel;
        spiel.NewLandscape(generator);
        const std::int32_t player = static_cast<std::int32_t>(random() % SlotCount) + 1;
        const TShot shot = MakeShot(player, static_cast<std::int32_t>(random() % 181),
                                    static_cast<std::int32_t>(random() % 101),
                                    static_cast<std::int32_t>(random() % 101) - 50);
        const TPlayerSlot& gun = spiel.Players[player];

        const float rad = static_cast<float>(static_cast<long double>(shot.Angle) * 1 / 180 * 3.1415927L);
        float vy = static_cast<float>(std::sin(static_cast<long double>(rad)) *
                                      -static_cast<long double>(shot.Speed) / 100);
        float vx = static_cast<float>(std::cos(static_cast<long double>(rad)) *
                                      static_cast<long double>(shot.Speed) / 100);
        float x = static_cast<float>(static_cast<long double>(gun.X));
        float y = static_cast<float>(static_cast<long double>(gun.Y) - 5);
        std::int32_t steps = 0;
        while (steps < MaxFlightSteps && !atRest(spiel, x, y)) {
            vx = static_cast<float>(static_cast<long double>(shot.Wind) / 300000 + vx);
            x = static_cast<float>(static_cast<long double>(x) + vx);
            y = static_cast<float>(static_cast<long double>(y) + vy);
            vy = static_cast<float>(0.001L + vy);
            ++steps;
        }

        const TImpact impact = spiel.Fire(shot);
        if (impact.X != x || impact.Y != y || impact.Steps != steps) {
            ADD_FAILURE() << "angle " << shot.Angle << ", speed " << shot.Speed << ", wind "
                          << shot.Wind;
            ++wrong;
        }
    }
}

#endif

} // namespace
} // namespace krachberg::test
