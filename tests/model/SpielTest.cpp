/*
 * Pins down the rules of the game state: joining, passing the turn, wind, end of game and the
 * reset between rounds. Most tests set the fields of a TSpiel directly, call one operation and
 * compare the fields afterwards, with expectSameGame where nothing else may have changed. Slots
 * and columns count from 1. Operations that draw numbers get a seeded TRandom, so that a run can
 * be repeated and two operations can be compared on the same draws.
 */
#include "ModelTestSupport.h"

#include "model/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace krachberg::test {
namespace {

TEST(Spiel, NewModelIsEmptyWithTurnOne)
{
    TRecordingSurface view(200, 200);
    const TSpiel spiel(&view);
    EXPECT_EQ(spiel.PaintBox, &view);
    EXPECT_EQ(spiel.Turn, 1);
    EXPECT_EQ(spiel.Wind, 0);
    EXPECT_EQ(spiel.GameMode, TGameMode::TakeTurns);
    EXPECT_EQ(spiel.LastShot, MakeShot(0, 0, 0, 0));
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        EXPECT_EQ(spiel.Heights[i], 0) << "column " << i;
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        SCOPED_TRACE(testing::Message() << "slot " << n);
        EXPECT_FALSE(spiel.Players[n].Active);
        EXPECT_EQ(spiel.Players[n].X, 0);
        EXPECT_EQ(spiel.Players[n].Y, 0);
        EXPECT_EQ(spiel.Players[n].Angle, 0);
        EXPECT_EQ(spiel.Players[n].Damage, 0);
    }
    // Fewer than two guns able to play means the game is over, so an empty game counts as over.
    EXPECT_TRUE(spiel.IsGameOver());
}

TEST(Spiel, MakeShotTakesPlayerFirst)
{
    // Four different values, so that any two arguments exchanged would show: the player comes
    // first here, although the printed form of a shot starts with the angle.
    const TShot shot = MakeShot(3, 45, 70, -12);
    EXPECT_EQ(shot.Angle, 45);
    EXPECT_EQ(shot.Speed, 70);
    EXPECT_EQ(shot.Player, 3);
    EXPECT_EQ(shot.Wind, -12);
}

TEST(Spiel, SlotColoursInSlotOrder)
{
    const TColor expected[] = {{255, 0, 0},   {0, 128, 0},   {128, 0, 128}, {0, 0, 0},   {0, 0, 255},
                               {128, 128, 0}, {0, 255, 255}, {255, 0, 255}, {0, 128, 128}, {0, 0, 128}};
    // SlotColours is indexed from 1 and the expected array from 0, hence n - 1.
    for (std::int32_t n = 1; n <= SlotCount; ++n)
        EXPECT_EQ(SlotColours[n], expected[n - 1]) << "slot " << n;
}

TEST(AddPlayer, TakesTheFirstFreeSlotAndRefusesAFullGame)
{
    TSpiel spiel;
    for (std::int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(spiel.AddPlayer(), n);
    // A gap in the middle is filled first. After that 1 to 5 are taken again, so the next player
    // gets 6.
    spiel.Players[3].Active = false;
    EXPECT_EQ(spiel.AddPlayer(), 3);
    EXPECT_EQ(spiel.AddPlayer(), 6);

    TSpiel almostFull;
    // Marks the slots directly, which leaves 10 as the only free one and tests the end of the
    // search.
    for (std::int32_t n = 1; n <= 9; ++n)
        almostFull.Players[n].Active = true;
    EXPECT_EQ(almostFull.AddPlayer(), 10);
    EXPECT_TRUE(almostFull.Players[10].Active);

    TSpiel full = almostFull;
    // Taken before the refused call, to show that a refusal changes no field.
    const TSpiel before = full;
    EXPECT_EQ(full.AddPlayer(), -1);
    expectSameGame(full, before);
}

TEST(AddPlayer, KeepsTheGunOfTheSlot)
{
    TSpiel spiel;
    // A free slot that still holds a gun, in the order Active, X, Y, Angle, Damage. Joining may
    // only switch Active on; position and damage stay.
    spiel.Players[1] = {false, 57, 142, 90, 36};
    ASSERT_EQ(spiel.AddPlayer(), 1);
    EXPECT_TRUE(spiel.Players[1].Active);
    EXPECT_EQ(spiel.Players[1].X, 57);
    EXPECT_EQ(spiel.Players[1].Y, 142);
    EXPECT_EQ(spiel.Players[1].Angle, 90);
    EXPECT_EQ(spiel.Players[1].Damage, 36);
}

// Slots 2 and 7 may fire; 4 is out, 5 is free although undamaged.
TSpiel twoEligibleSlots()
{
    TSpiel spiel;
    spiel.Players[2].Active = true;
    spiel.Players[7].Active = true;
    spiel.Players[4].Active = true;
    spiel.Players[4].Damage = OutDamage;
    spiel.Players[5].Damage = 0;
    return spiel;
}

TEST(NextTurn, TakeTurnsPassesToTheNextEligibleSlot)
{
    struct Case {
        std::int32_t from;
        std::int32_t to;
    };
    // A turn outside 1..10 (0 before a game, or anything a state string carried) starts the
    // search at slot 1.
    const Case cases[] = {{10, 2}, {2, 7}, {7, 2}, {3, 7}, {0, 2}, {1, 2}, {200, 2}, {-3, 2}};
    // The search starts behind the holder and wraps after 10. From 7 it passes 8, 9, 10 and 1 and
    // stops at 2; from 3 it passes 4, which is out, and the free slots 5 and 6, and stops at 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        TSpiel spiel = twoEligibleSlots();
        spiel.Turn = c.from;
        // NextTurn needs a generator for the wind; the seed has no bearing on the slot expected
        // here.
        TRandom generator(1);
        spiel.NextTurn(generator);
        EXPECT_EQ(spiel.Turn, c.to);
    }
}

TEST(NextTurn, HolderKeepsTheTurnWhenAloneAndNobodyEligibleLeavesItAlone)
{
    TSpiel alone;
    alone.Players[6].Active = true;
    alone.Players[3].Active = true;
    alone.Players[3].Damage = OutDamage;
    alone.Turn = 6;
    TRandom generator(1);
    // The search goes all the way round, passes slot 3, which is out, and comes back to the holder
    // itself.
    alone.NextTurn(generator);
    EXPECT_EQ(alone.Turn, 6);

    // The starts include no slot at all (0), free slots (1 and 10) and the slot of the gun that is
    // out (4). Each value stays as it was, and 0 is not moved to 1.
    for (const std::int32_t from : {0, 1, 4, 10}) {
        SCOPED_TRACE(testing::Message() << "from " << from);
        TSpiel nobody;
        nobody.Players[4].Active = true;
        nobody.Players[4].Damage = OutDamage;
        nobody.Turn = from;
        nobody.NextTurn(generator);
        EXPECT_EQ(nobody.Turn, from);
    }
}

TEST(NextTurn, FireTogetherClearsTheTurn)
{
    // 7 could fire, 1 and 10 are free and 0 is already cleared: the result does not depend on who
    // held the turn.
    for (const std::int32_t from : {0, 1, 7, 10}) {
        SCOPED_TRACE(testing::Message() << "from " << from);
        TSpiel spiel = twoEligibleSlots();
        spiel.GameMode = TGameMode::FireTogether;
        spiel.Turn = from;
        TRandom generator(1);
        spiel.NextTurn(generator);
        EXPECT_EQ(spiel.Turn, 0);
    }
}

// NextTurn ends with ChangeWind in every case, also when no slot can take the turn: it draws
// the same number that ChangeWind alone would draw from the same seed.
TEST(NextTurn, ChangesTheWindInEveryCase)
{
    TSpiel nobody;
    nobody.Turn = 4;
    TSpiel fireTogether = twoEligibleSlots();
    fireTogether.GameMode = TGameMode::FireTogether;
    // One start for each way through NextTurn: the turn is passed on, cleared, or left alone.
    const std::vector<TSpiel> starts = {twoEligibleSlots(), fireTogether, nobody};
    for (std::size_t c = 0; c < starts.size(); ++c) {
        for (std::uint32_t seed = 1; seed <= 50; ++seed) {
            SCOPED_TRACE(testing::Message() << "case " << c << ", seed " << seed);
            TSpiel viaTurn = starts[c];
            viaTurn.Wind = 12;
            TSpiel viaWind = viaTurn;
            TRandom generator(seed);
            viaTurn.NextTurn(generator);
            // NextTurn has used up draws, so the generator is set back to the seed before
            // ChangeWind draws on its own.
            generator = TRandom(seed);
            viaWind.ChangeWind(generator);
            EXPECT_EQ(viaTurn.Wind, viaWind.Wind);
        }
    }
}

// The expected sets fit a step of -5 to 5 after a pull of a tenth of the wind, cut toward zero.
// From 15 the pull is 1, which gives 14 - 5 = 9 to 14 + 5 = 19; from 9 it is 0, which gives 4 to
// 14. From 56 the pull is 5, which gives 46 to 56, but 51 to 55 are dropped and leave 56 standing.
TEST(ChangeWind, StepsWithinFiveAndPullsTowardZero)
{
    struct Case {
        std::int32_t from;
        std::set<std::int32_t> outcomes;
    };
    // From beyond 50 (a wind no generation makes, but a state string can carry) a step that
    // stays beyond 50 is dropped.
    const Case cases[] = {
        {0, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}},
        {50, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50}},
        {-50, {-50, -49, -48, -47, -46, -45, -44, -43, -42, -41, -40}},
        {15, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {-15, {-19, -18, -17, -16, -15, -14, -13, -12, -11, -10, -9}},
        {9, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {-9, {-14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4}},
        {56, {46, 47, 48, 49, 50, 56}},
        {-56, {-56, -50, -49, -48, -47, -46}},
    };
    TRandom generator(20240501);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        std::set<std::int32_t> seen;
        // Each draw starts again from the same wind, so that steps do not add up. With at most
        // eleven outcomes, 2000 draws are enough to meet each one, so comparing the sets shows
        // both that nothing else occurs and that nothing is missing.
        for (int draw = 0; draw < 2000; ++draw) {
            TSpiel spiel;
            spiel.Wind = c.from;
            spiel.ChangeWind(generator);
            seen.insert(spiel.Wind);
        }
        EXPECT_EQ(seen, c.outcomes);
    }
}

TEST(Random, DrawsEveryValueBelowNAndRepeatsFromASeed)
{
    TRandom generator(7);
    std::set<std::int32_t> seen;
    std::vector<std::int32_t> first;
    for (int draw = 0; draw < 2000; ++draw) {
        // The argument is the number of possible values, not the largest: 11 gives 0 to 10.
        first.push_back(generator(11));
        seen.insert(first.back());
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    generator = TRandom(7);
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(generator(11), first[i]) << "draw " << i;
    // Below 1 there is only 0.
    EXPECT_EQ(generator(1), 0);
}

TEST(IsGameOver, CountsActiveGunsBelowFullDamage)
{
    struct Gun {
        std::int32_t slot;
        bool active;
        std::int32_t damage;
    };
    struct Case {
        const char* name;
        std::vector<Gun> guns;
        bool over;
    };
    // The game goes on while at least two guns are active and below OutDamage. 99 still counts and
    // 100 does not, so "99 and 100" leaves one gun and is over. Slots not listed stay free.
    const Case cases[] = {
        {"no players", {}, true},
        {"one player", {{1, true, 0}}, true},
        {"0 and 99", {{2, true, 0}, {9, true, 99}}, false},
        {"99 and 100", {{2, true, 99}, {9, true, OutDamage}}, true},
        {"free slots never count", {{1, true, 0}, {2, false, 0}, {3, false, 0}}, true},
        {"three, one out", {{1, true, OutDamage}, {5, true, 40}, {10, true, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpiel spiel;
        for (const Gun& g : c.guns) {
            spiel.Players[g.slot].Active = g.active;
            spiel.Players[g.slot].Damage = g.damage;
        }
        EXPECT_EQ(spiel.IsGameOver(), c.over);
    }
}

TEST(ResetRound, ClearsAllDamageAndTheLastShotOnly)
{
    TSpiel spiel;
    // The ground comes first, because placeGun takes each gun's Y from the height of its column.
    flattenGround(spiel, 160);
    spiel.Heights[33] = 171;
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        // Columns 15 to 150 and damages 10 to 100, so that each slot has its own values and slot
        // 10 is fully out. Only slots 3, 6 and 9 are active; the damage of the free ones must be
        // cleared as well.
        placeGun(spiel, n, 15 * n, 10 * n);
        spiel.Players[n].Active = n % 3 == 0;
    }
    spiel.Turn = 6;
    spiel.Wind = -17;
    spiel.GameMode = TGameMode::FireTogether;
    spiel.LastShot = MakeShot(3, 45, 70, -12);

    // Copied before the reset and changed in just the two places that ResetRound may touch, so
    // anything else it cleared would show as a difference.
    TSpiel expected = spiel;
    for (std::int32_t n = 1; n <= SlotCount; ++n)
        expected.Players[n].Damage = 0;
    expected.LastShot = MakeShot(0, 0, 0, 0);

    spiel.ResetRound();
    expectSameGame(spiel, expected);
}

} // namespace
} // namespace krachberg::test
