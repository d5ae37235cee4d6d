#include "ModelTestSupport.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

constexpr std::int32_t Shooter = 3;

// The reference flights: ground flat at row 150, the shooter's gun in column 100, so every flight
// starts at (100, 145).
TSpiel referenceGround(TSurface* view = nullptr)
{
    TSpiel spiel(view);
    flattenGround(spiel);
    placeGun(spiel, Shooter, 100);
    spiel.Players[Shooter].Active = true;
    return spiel;
}

struct ReferenceFlight {
    std::int32_t angle;
    std::int32_t speed;
    std::int32_t wind;
    std::int32_t steps;
    float x;
    float y;
    // -1: beside the field, no crater.
    std::int32_t column;
};

void PrintTo(const ReferenceFlight& f, std::ostream* os)
{
    *os << "angle " << f.angle << ", speed " << f.speed << ", wind " << f.wind;
}

// Every resting position below is the single value nearest to the decimal shown, so the
// comparison is exact.
const ReferenceFlight ReferenceFlights[] = {
    {0, 50, 0, 101, 150.5f, 150.05002f, 150},
    {180, 50, 0, 101, 49.5f, 150.05002f, 49},
    {90, 0, 0, 101, 100.0f, 150.05002f, 100},
    {90, 0, -1, 101, 99.982834f, 150.05002f, 99},
    {90, 50, 0, 1011, 100.0f, 150.05205f, 100},
    {60, 25, 0, 456, 157.0f, 150.01323f, 157},
    {45, 25, 0, 381, 167.35054f, 150.03815f, 167},
    {135, 25, 0, 381, 32.648781f, 150.03815f, 32},
    {45, 50, 0, 840, 396.97937f, 200.39409f, -1},
};

class ReferenceFlightTest : public testing::TestWithParam<ReferenceFlight> {};

TEST_P(ReferenceFlightTest, FireComesToRestWhereTheTableSays)
{
    const ReferenceFlight& f = GetParam();
    TSpiel spiel = referenceGround();
    const TSpiel before = spiel;
    const TShot shot = MakeShot(Shooter, f.angle, f.speed, f.wind);

    const TImpact impact = spiel.Fire(shot);
    EXPECT_EQ(impact.Steps, f.steps);
    EXPECT_EQ(impact.X, f.x);
    EXPECT_EQ(impact.Y, f.y);
    EXPECT_EQ(impact.Column, f.column);
    EXPECT_EQ(spiel.LastShot, shot);
    if (f.column < 0) {
        TSpiel expected = before;
        expected.LastShot = shot;
        expectSameGame(spiel, expected);
        return;
    }
    EXPECT_EQ(spiel.Heights[f.column], 162);
    EXPECT_EQ(spiel.Heights[f.column - 6], 150);
    EXPECT_EQ(spiel.Heights[f.column + 6], 150);
}

TEST_P(ReferenceFlightTest, DrawFlightPathPlotsOnePointPerStep)
{
    const ReferenceFlight& f = GetParam();
    TRecordingSurface view(200, 200);
    const TSpiel spiel = referenceGround(&view);
    const TSpiel before = spiel;
    spiel.DrawFlightPath(MakeShot(Shooter, f.angle, f.speed, f.wind));

    expectSameGame(spiel, before);
    EXPECT_EQ(view.otherCalls, 0);
    ASSERT_FALSE(view.pixels.empty());
    EXPECT_EQ(view.pixels.front().X, 100);
    EXPECT_EQ(view.pixels.front().Y, 145);
    for (const auto& p : view.pixels)
        ASSERT_EQ(p.colour, SlotColours[Shooter]);
    if (f.column >= 0) {
        EXPECT_EQ(view.pixels.size(), static_cast<std::size_t>(f.steps));
        return;
    }
    // The points beyond the right edge of the view are not drawn; the last drawn one is at the
    // edge.
    EXPECT_LT(view.pixels.size(), static_cast<std::size_t>(f.steps));
    EXPECT_LE(view.pixels.size() + view.outside, static_cast<std::size_t>(f.steps));
    EXPECT_EQ(view.pixels.back().X, 199);
}

INSTANTIATE_TEST_SUITE_P(Ballistics, ReferenceFlightTest, testing::ValuesIn(ReferenceFlights),
                         [](const testing::TestParamInfo<ReferenceFlight>& info) {
                             const ReferenceFlight& f = info.param;
                             return "Angle" + caseNumber(f.angle) + "Speed" + caseNumber(f.speed) + "Wind" +
                                    caseNumber(f.wind);
                         });

// At 90 degrees cos(rad) is not quite 0, but the tiny vx is lost against x: the shell comes
// down on its own gun. The slightest wind to the left moves it into the next column.
TEST(Fire, VerticalShotComesDownOnTheShooter)
{
    struct Case {
        TGameMode gameMode;
        std::int32_t wind;
        std::int32_t damage;
    };
    constexpr TGameMode Turns = TGameMode::TakeTurns;
    constexpr TGameMode Together = TGameMode::FireTogether;
    const Case cases[] = {{Turns, 0, 36}, {Together, 0, 6}, {Turns, -1, 25}, {Together, -1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<std::int32_t>(c.gameMode) << ", wind " << c.wind);
        TSpiel spiel = referenceGround();
        spiel.GameMode = c.gameMode;
        spiel.Fire(MakeShot(Shooter, 90, 0, c.wind));
        EXPECT_EQ(spiel.Players[Shooter].Damage, c.damage);
        EXPECT_EQ(spiel.Players[Shooter].Y, 162);
    }
}

// With the view 10000 pixels per world unit each plotted pixel shows its point to four
// decimals: (100, 145), (100.17677, 144.82323), ..., the 30th at (105.12642, 140.27948).
TEST(DrawAimHint, PlotsTheFirstThirtyPoints)
{
    TRecordingSurface view(2000000, 2000000);
    const TSpiel spiel = referenceGround(&view);
    spiel.DrawAimHint(MakeShot(Shooter, 45, 25, 0));

    EXPECT_EQ(view.otherCalls, 0);
    ASSERT_EQ(view.pixels.size(), 30u);
    EXPECT_EQ(view.pixels[0].X, 1000000);
    EXPECT_EQ(view.pixels[0].Y, 1450000);
    EXPECT_EQ(view.pixels[1].X, 1001767);
    EXPECT_EQ(view.pixels[1].Y, 1448232);
    EXPECT_EQ(view.pixels[29].X, 1051264);
    EXPECT_EQ(view.pixels[29].Y, 1402794);
    for (const auto& p : view.pixels)
        EXPECT_EQ(p.colour, SlotColours[Shooter]);
}

TEST(DrawAimHint, IgnoresTheGround)
{
    TRecordingSurface path(200, 200);
    TRecordingSurface hint(200, 200);
    TSpiel spiel = referenceGround(&path);
    const TShot straightDown = MakeShot(Shooter, 270, 100, 0);
    spiel.DrawFlightPath(straightDown);
    spiel.PaintBox = &hint;
    spiel.DrawAimHint(straightDown);
    EXPECT_EQ(path.pixels.size(), 5u);
    ASSERT_EQ(hint.pixels.size(), 30u);
    EXPECT_EQ(hint.pixels[29].Y, 174);
}

// The path, the aim hint and Fire fly the same steps: the wind pushes before the point is
// plotted, so the first move already carries one wind increment.
TEST(DrawFlightPath, FollowsTheFlightOfFire)
{
    struct Case {
        std::int32_t angle;
        std::int32_t speed;
        std::int32_t wind;
    };
    const Case cases[] = {{45, 25, 0}, {60, 25, 37}, {120, 25, -50}, {90, 0, -1}, {10, 30, 50}, {150, 20, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << ", speed " << c.speed << ", wind " << c.wind);
        TRecordingSurface path(2000000, 2000000);
        TRecordingSurface hint(2000000, 2000000);
        TSpiel spiel = referenceGround(&path);
        const TShot shot = MakeShot(Shooter, c.angle, c.speed, c.wind);
        spiel.DrawFlightPath(shot);
        spiel.PaintBox = &hint;
        spiel.DrawAimHint(shot);
        ASSERT_EQ(hint.pixels.size(), 30u);
        ASSERT_GE(path.pixels.size(), 30u);
        for (std::size_t i = 0; i < 30; ++i) {
            EXPECT_EQ(path.pixels[i].X, hint.pixels[i].X) << "point " << i;
            EXPECT_EQ(path.pixels[i].Y, hint.pixels[i].Y) << "point " << i;
        }
        EXPECT_EQ(path.pixels.size(), static_cast<std::size_t>(spiel.Fire(shot).Steps));
    }
}

// A shell that starts inside the ground (a gun buried by a later change of the ground) or
// below row 200 beside the field rests where it starts.
TEST(DrawFlightPath, PlotsNothingWhenTheStartFailsTheStopTest)
{
    struct Case {
        const char* name;
        std::int32_t column;
        std::int32_t gunY;
        std::int32_t ground;
    };
    const Case cases[] = {{"buried gun", 100, 150, 140}, {"on the ground row", 100, 150, 145},
                          {"beside the field", 0, 205, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingSurface view(200, 200);
        TSpiel spiel = referenceGround(&view);
        spiel.Players[Shooter].X = c.column;
        spiel.Players[Shooter].Y = c.gunY;
        if (c.column >= 1)
            spiel.Heights[c.column] = c.ground;
        spiel.DrawFlightPath(MakeShot(Shooter, 45, 25, 0));
        EXPECT_TRUE(view.pixels.empty());
        EXPECT_EQ(spiel.Fire(MakeShot(Shooter, 45, 25, 0)).Steps, 0);
    }
}

TEST(DrawFlightPath, WithoutAViewDrawsNothing)
{
    TSpiel spiel = referenceGround(nullptr);
    const TSpiel before = spiel;
    spiel.DrawFlightPath(MakeShot(Shooter, 45, 25, 0));
    spiel.DrawAimHint(MakeShot(Shooter, 45, 25, 0));
    expectSameGame(spiel, before);
}

} // namespace
} // namespace krachberg::test
