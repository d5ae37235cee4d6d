// Flights and drawings as x86-64 computes them, to the last bit and the last pixel. The values
// below were computed on x86-64 (long double); every other processor must reproduce them, which
// tools/cross-test checks for arm64. The view sizes include widths whose scale (pixels / 200)
// sits on a rounding edge, where a number with more precision than x87's moves pixels: at 106
// pixels a world x of 100 maps to pixel 52, and at 481 the ground of column 200 lies outside.

#include "tests/render/ImageSurface.h"
#include "tests/support/CaseName.h"

#include "model/Random.h"
#include "model/Spiel.h"
#include "model/ViewMapping.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace krachberg::test {
namespace {

// FNV-1a over 32-bit words: the same on every processor.
class THash {
public:
    void add(std::uint32_t word)
    {
        for (int i = 0; i < 4; ++i) {
            m_value ^= (word >> (8 * i)) & 0xFF;
            m_value *= 0x100000001B3ull;
        }
    }
    void add(float value) { add(std::bit_cast<std::uint32_t>(value)); }
    void add(const std::string& text)
    {
        add(static_cast<std::uint32_t>(text.size()));
        for (char c : text)
            add(static_cast<std::uint32_t>(static_cast<unsigned char>(c)));
    }
    void add(TColor colour) { add(static_cast<std::uint32_t>(colour.R << 16 | colour.G << 8 | colour.B)); }

    std::uint64_t value() const { return m_value; }

private:
    std::uint64_t m_value = 0xCBF29CE484222325ull;
};

// Every pixel of the view and every text written on it.
std::uint64_t hashOf(const TImageSurface& view)
{
    THash hash;
    for (int y = 0; y < view.Height(); ++y)
        for (int x = 0; x < view.Width(); ++x)
            hash.add(view.pixel(x, y));
    for (const TTextRecord& t : view.texts) {
        hash.add(static_cast<std::uint32_t>(t.X));
        hash.add(static_cast<std::uint32_t>(t.Y));
        hash.add(t.text);
        hash.add(t.font);
        hash.add(t.fill);
    }
    return hash.value();
}

// A game under way on a generated landscape: four guns, two of them damaged, player 3 on turn,
// and a shot of player 1 that dug a crater and is shown with its path.
TSpiel battle(TSurface* view)
{
    TRandom generator(481);
    TSpiel spiel(view);
    spiel.NewLandscape(generator);
    for (std::int32_t j : {1, 3, 4, 7})
        spiel.Players[j].Active = true;
    spiel.Players[4].Damage = 64;
    spiel.Players[7].Damage = 34;
    spiel.Turn = 3;
    spiel.Fire(MakeShot(1, 62, 57, spiel.Wind));
    return spiel;
}

struct TDrawingCase {
    std::int32_t width;
    std::int32_t height;
    // The player's view (damage numbers, own banner, the aim hint of the next shot) and the
    // host's.
    std::uint64_t playerView;
    std::uint64_t hostView;
};

void PrintTo(const TDrawingCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

const TDrawingCase DrawingCases[] = {
    {53, 40, 0x6F8313B7C636B118ull, 0xBEFC86933C32F456ull},
    {53, 106, 0x5A24F93BB6808D5Full, 0x186B6567E4D811D8ull},
    {59, 59, 0xBFE85870CEC049F5ull, 0x1BDB5CA4E32ACE11ull},
    {105, 105, 0x989CC943D2C28AAEull, 0x50FEBAA54DABACF7ull},
    {106, 80, 0x3AC35230CF191B69ull, 0x339E44889570055Aull},
    {106, 481, 0xC28A264DF6E32562ull, 0x55A85DF716157628ull},
    {200, 200, 0xA32F1B9F7E7440BBull, 0xEEE33612DDE69017ull},
    {289, 161, 0x88DD019197D44767ull, 0x421DA783C8227EE7ull},
    {458, 272, 0x1BF72DF4F7260095ull, 0x5D323B49DD2B2ABBull},
    {481, 272, 0x812F9B88CB3FF6D7ull, 0x871E0FEF7F5353B0ull},
    {481, 53, 0x54166FE5C0484C9Dull, 0xE6D292811B7409C7ull},
    {1920, 1080, 0x684E57F64DA87844ull, 0x8A7C2694A9BCD3DDull},
};

class DrawingTest : public testing::TestWithParam<TDrawingCase> {};

TEST_P(DrawingTest, SameToThePixelAsOnX86)
{
    const TDrawingCase& c = GetParam();
    TImageSurface player(c.width, c.height);
    TSpiel spiel = battle(&player);
    spiel.Draw(3);
    spiel.DrawAimHint(MakeShot(3, 121, 64, spiel.Wind));
    EXPECT_EQ(hashOf(player), c.playerView) << std::hex << "0x" << hashOf(player);

    TImageSurface host(c.width, c.height);
    spiel.PaintBox = &host;
    spiel.Draw(0);
    EXPECT_EQ(hashOf(host), c.hostView) << std::hex << "0x" << hashOf(host);
}

INSTANTIATE_TEST_SUITE_P(CrossArchitecture, DrawingTest, testing::ValuesIn(DrawingCases),
                         [](const testing::TestParamInfo<TDrawingCase>& info) {
                             return "Width" + caseNumber(info.param.width) + "Height" +
                                    caseNumber(info.param.height);
                         });

// Every pixel edge of the view mapping, trunc(pixels / 200 * v), for every view width 1..2000 and
// every whole world value 0..200: the edges of the columns and the bands.
TEST(CrossArchitecture, ViewEdgesOfEveryWidthAsOnX86)
{
    THash hash;
    std::int32_t shortOfExact = 0;
    for (std::int32_t pixels = 1; pixels <= 2000; ++pixels) {
        const TViewAxis axis(pixels);
        for (std::int32_t v = 0; v <= 200; ++v) {
            const std::int32_t edge = axis.edge(v);
            hash.add(static_cast<std::uint32_t>(edge));
            if (edge != pixels * v / 200)
                ++shortOfExact;
        }
    }
    // Where pixels / 200 rounds down, a product that is a whole number exactly falls short of it.
    EXPECT_EQ(shortOfExact, 414);
    EXPECT_EQ(hash.value(), 0x1D893BFF26A0597Eull) << std::hex << "0x" << hash.value();
}

struct TFlightGridCase {
    std::int32_t wind;
    // Over the grid of angles 0, 4, ..., 180 and speeds 4, 8, ..., 100.
    std::uint64_t hash;
    std::int64_t steps;
};

void PrintTo(const TFlightGridCase& c, std::ostream* os)
{
    *os << "wind " << c.wind;
}

const TFlightGridCase FlightGridCases[] = {
    {-50, 0x623A72B09F12476Full, 371555},
    {-17, 0xCC6CD6DFA5D6C7CAull, 366848},
    {0, 0x2170F888D5808C97ull, 366189},
    {1, 0xE5B449BE62691D9ull, 366075},
    {23, 0x95D7DF9EA3715A9ull, 362328},
    {50, 0x3A36634B4F595D9Full, 361750},
};

class FlightGridTest : public testing::TestWithParam<TFlightGridCase> {};

// Each flight from player 3's gun on the battle's landscape before the crater, its end point,
// steps and crater column.
TEST_P(FlightGridTest, EndPointsAsOnX86)
{
    const TFlightGridCase& c = GetParam();
    TRandom generator(481);
    TSpiel field;
    field.NewLandscape(generator);
    THash hash;
    std::int64_t steps = 0;
    for (std::int32_t angle = 0; angle <= 180; angle += 4)
        for (std::int32_t speed = 4; speed <= 100; speed += 4) {
            TSpiel spiel = field;
            const TImpact impact = spiel.Fire(MakeShot(3, angle, speed, c.wind));
            hash.add(impact.X);
            hash.add(impact.Y);
            hash.add(static_cast<std::uint32_t>(impact.Steps));
            hash.add(static_cast<std::uint32_t>(impact.Column));
            steps += impact.Steps;
        }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(hash.value(), c.hash) << std::hex << "0x" << hash.value();
}

INSTANTIATE_TEST_SUITE_P(CrossArchitecture, FlightGridTest, testing::ValuesIn(FlightGridCases),
                         [](const testing::TestParamInfo<TFlightGridCase>& info) {
                             return "Wind" + caseNumber(info.param.wind);
                         });

} // namespace
} // namespace krachberg::test
