#include "ModelTestSupport.h"
#include "tests/support/CaseName.h"

#include "model/Flight.h"

#include <gtest/gtest.h>

#include <limits>

namespace krachberg::test {
namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

TSpiel flatWithGunAt100(TSurface* view = nullptr)
{
    TSpiel spiel(view);
    flattenGround(spiel);
    placeGun(spiel, 1, 100);
    placeGun(spiel, 2, 60);
    return spiel;
}

struct WildShot {
    std::int32_t angle;
    std::int32_t speed;
    std::int32_t wind;
    bool hitsTheBound;
};

void PrintTo(const WildShot& s, std::ostream* os)
{
    *os << "angle " << s.angle << ", speed " << s.speed << ", wind " << s.wind;
}

// Values that can be typed into the aiming fields and arrive at the host as typed. Straight up
// at 3 million or more the gravity increment is (nearly) lost against vy and the shell rises
// for ever; at 8000 it would come back only after some 160000 steps, and it is still above
// its own column 100 when the bound ends it.
const WildShot WildShots[] = {
    {90, 100000000, 0, true},   {90, Int32Max, 0, true}, {90, 3300000, 0, true},
    {90, 3000000, 0, true},     {90, 8000, 0, true},     {100000, 100, 0, false},
    {45, -50, 0, false},        {90, Int32Min, 0, false}, {0, Int32Max, 0, false},
    {90, 0, Int32Max, false},   {90, 0, Int32Min, false}, {Int32Min, Int32Max, Int32Min, false},
};

class WildShotTest : public testing::TestWithParam<WildShot> {};

TEST_P(WildShotTest, FireEndsAndABoundFlightDigsNothing)
{
    const WildShot& w = GetParam();
    TSpiel spiel = flatWithGunAt100();
    const TSpiel before = spiel;
    const TShot shot = MakeShot(1, w.angle, w.speed, w.wind);
    const TImpact impact = spiel.Fire(shot);
    EXPECT_EQ(spiel.LastShot, shot);
    EXPECT_LE(impact.Steps, MaxFlightSteps);
    if (w.hitsTheBound) {
        EXPECT_EQ(impact.Steps, MaxFlightSteps);
        EXPECT_EQ(impact.Column, -1);
        TSpiel expected = before;
        expected.LastShot = shot;
        expectSameGame(spiel, expected);
        return;
    }
    EXPECT_LT(impact.Steps, MaxFlightSteps);
    EXPECT_TRUE(atRest(before, impact.X, impact.Y));
}

TEST_P(WildShotTest, PlottingEnds)
{
    const WildShot& w = GetParam();
    TRecordingSurface path(200, 200);
    TRecordingSurface hint(200, 200);
    TSpiel spiel = flatWithGunAt100(&path);
    const TShot shot = MakeShot(1, w.angle, w.speed, w.wind);
    spiel.DrawFlightPath(shot);
    spiel.PaintBox = &hint;
    spiel.DrawAimHint(shot);
    EXPECT_LE(path.pixels.size() + path.outside, static_cast<std::size_t>(MaxFlightSteps));
    EXPECT_LE(hint.pixels.size() + hint.outside, 30u);
}

INSTANTIATE_TEST_SUITE_P(Fire, WildShotTest, testing::ValuesIn(WildShots),
                         [](const testing::TestParamInfo<WildShot>& info) {
                             const WildShot& w = info.param;
                             return "Angle" + caseNumber(w.angle) + "Speed" + caseNumber(w.speed) + "Wind" +
                                    caseNumber(w.wind);
                         });

TEST(Fire, NegativeSpeedFiresTheOtherWay)
{
    TSpiel spiel = flatWithGunAt100();
    const TImpact impact = spiel.Fire(MakeShot(1, 45, -50, 0));
    EXPECT_LT(impact.X, 100);
    EXPECT_EQ(impact.Column, 95);
}

// A slot number outside 1..10 names no gun: nothing flies, nothing is dug or plotted, but the
// shot is still remembered, as for any shot that comes down beside the field.
TEST(Fire, NoGunOutsideSlotsOneToTen)
{
    for (const std::int32_t player : {0, 11, -1, 255, Int32Min, Int32Max}) {
        SCOPED_TRACE(testing::Message() << "player " << player);
        TRecordingSurface view(200, 200);
        TSpiel spiel = flatWithGunAt100(&view);
        const TShot shot = MakeShot(player, 90, 0, 0);
        TSpiel expected = spiel;
        expected.LastShot = shot;

        const TImpact impact = spiel.Fire(shot);
        EXPECT_EQ(impact.Steps, 0);
        EXPECT_EQ(impact.Column, -1);
        expectSameGame(spiel, expected);

        spiel.DrawFlightPath(shot);
        spiel.DrawAimHint(shot);
        EXPECT_TRUE(view.pixels.empty());
        EXPECT_EQ(view.outside, 0);
        EXPECT_EQ(view.otherCalls, 0);
    }
}

} // namespace
} // namespace krachberg::test
