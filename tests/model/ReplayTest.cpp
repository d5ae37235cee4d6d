/*
 * Compares two ways of computing a flight, and checks how a pair of game states is recognised as
 * "one shot was fired in between". threeGuns supplies the same start to each test. The path tests
 * draw a shot on a recording surface and lay the result beside the points of flightPath. The
 * replay tests fire a shot on a copy, alter the copy further, and ask isReplayOf about the pair,
 * earlier state first.
 */
#include "model/Replay.h"

#include "model/Random.h"
#include "model/ViewMapping.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ShotAt.h"

#include <gtest/gtest.h>

#include <functional>

namespace krachberg::test {
namespace {

TSpiel threeGuns()
{
    // The fixed seed gives the same ground and guns on each call. The new game is empty, so the
    // players take slots 1 to 3, which the shots below name.
    TRandom generator(99);
    TSpiel spiel;
    spiel.NewLandscape(generator);
    for (int i = 0; i < 3; ++i)
        spiel.AddPlayer();
    return spiel;
}

// The animation draws the path from these points; they must be the very pixels that the
// battlefield replots, in the same order, for every kind of flight.
TEST(FlightPath, IsThePathDrawFlightPathPlotsPointForPoint)
{
    TSpiel spiel = threeGuns();
    for (const TShot& shot : {MakeShot(1, 45, 60, 0), MakeShot(2, 90, 100, 0), MakeShot(3, 135, 25, -40),
                              MakeShot(1, 10, 100, 50), MakeShot(2, 90, 0, -1), MakeShot(3, 0, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << shot.Player << "/" << shot.Angle << "/" << shot.Speed << "/" << shot.Wind);
        // Width and height differ, so that exchanged axes would show in the pixels.
        TRecordingSurface plotted(458, 272);
        spiel.PaintBox = &plotted;
        spiel.DrawFlightPath(shot);
        // The surface ends with this pass but the game lives on, so the pointer must not stay
        // behind.
        spiel.PaintBox = nullptr;

        const std::vector<TPathPoint> path = flightPath(spiel, shot);
        const TViewAxis xAxis(458);
        const TViewAxis yAxis(272);
        std::vector<std::pair<int, int>> fromPath;
        // The recording surface keeps no pixel outside itself, so the path has to lose the same
        // points before the two lists can be equal.
        for (const TPathPoint& p : path)
            if (xAxis.pixel(p.X) >= 0 && yAxis.pixel(p.Y) >= 0 && xAxis.pixel(p.X) < 458 && yAxis.pixel(p.Y) < 272)
                fromPath.emplace_back(xAxis.pixel(p.X), yAxis.pixel(p.Y));
        std::vector<std::pair<int, int>> fromDraw;
        for (const auto& p : plotted.pixels)
            fromDraw.emplace_back(p.X, p.Y);
        EXPECT_EQ(fromPath, fromDraw);
        // Counted on the unfiltered path: steps outside the view are steps too.
        EXPECT_EQ(static_cast<std::int32_t>(path.size()), restingPoint(spiel, shot).Steps);
    }
}

TEST(FlightPath, AShotOfNoSlotHasNoPath)
{
    // Slots run from 1 to 10, so 0 and 11 are the nearest numbers on either side.
    const TSpiel spiel = threeGuns();
    EXPECT_TRUE(flightPath(spiel, MakeShot(0, 45, 50, 0)).empty());
    EXPECT_TRUE(flightPath(spiel, MakeShot(11, 45, 50, 0)).empty());
}

TEST(Replay, AStateIsAReplayExactlyWhenTheLastShotFiredOnTheOneBeforeGivesIt)
{
    const TSpiel before = threeGuns();
    const TShot shot = shotAt(before, 1, 2, 2);
    TSpiel fired = before;
    fired.Fire(shot);
    ASSERT_NE(fired.Heights, before.Heights) << "the shot digs a crater";

    struct TCase {
        const char* name;
        std::function<void(TSpiel&)> change;
        bool replay;
    };
    // Turn, wind and a newly taken slot may differ from the plain result of the shot. Damage, gun
    // positions, ground and the shot named may not.
    for (const TCase& c : {
             TCase{"the shot as fired", [](TSpiel&) {}, true},
             TCase{"with the next turn and wind", [](TSpiel& s) { TRandom generator(1); s.NextTurn(generator); }, true},
             TCase{"with a player who joined", [](TSpiel& s) { s.AddPlayer(); }, true},
             TCase{"a damage that the shot did not do", [](TSpiel& s) { s.Players[2].Damage += 1; }, false},
             TCase{"a gun somewhere else", [](TSpiel& s) { s.Players[3].X += 1; }, false},
             TCase{"a gun standing lower", [](TSpiel& s) { s.Players[3].Y += 1; }, false},
             TCase{"a column not as the crater left it", [](TSpiel& s) { s.Heights[200] -= 1; }, false},
             TCase{"another shot named", [&](TSpiel& s) { s.LastShot.Angle += 1; }, false},
             TCase{"a new landscape", [](TSpiel& s) { TRandom generator(1); s.NewLandscape(generator); }, false},
             TCase{"a new game", [](TSpiel& s) { s.ResetRound(); }, false},
         }) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the changes do not add up.
        TSpiel after = fired;
        c.change(after);
        EXPECT_EQ(isReplayOf(before, after), c.replay);
    }
    EXPECT_FALSE(isReplayOf(fired, fired)) << "told again, it is no new shot";
}

// A shell beside the field changes nothing: the first state with it is its flight, the same
// shot told again is not.
TEST(Replay, AShotBesideTheFieldIsShownOnce)
{
    const TSpiel before = threeGuns();
    // The seed decides where the gun stands, so the angle follows from its column: 170 left of
    // column 100, otherwise 10.
    const TShot away = MakeShot(1, before.Players[1].X < 100 ? 170 : 10, 100, 0);
    TSpiel after = before;
    // The call inside the assertion is the one that fires: after holds the shot from here on.
    ASSERT_EQ(after.Fire(away).Column, -1) << "the shot leaves the field";
    TRandom generator(1);
    after.NextTurn(generator);
    EXPECT_TRUE(isReplayOf(before, after));
    // Only NextTurn separates again from after, and both name the same last shot.
    TSpiel again = after;
    again.NextTurn(generator);
    EXPECT_FALSE(isReplayOf(after, again));
}

} // namespace
} // namespace krachberg::test
