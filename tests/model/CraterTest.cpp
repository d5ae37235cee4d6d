/*
 * Checks what a shot does to the ground and the guns: the crater's shape, damage by distance, the
 * limits on both, shots landing beside the field, and the rule for when a shell is at rest. Rows
 * count downwards, so a dug column has a larger height and a gun sinks by gaining Y. The Fire
 * tests build a new TSpiel for each case, flatten its ground to row 150, set up the guns and fire
 * from slot 1. They then compare the impact, ground or slots with values worked out by hand. The
 * last test asks atRest directly, without a flight.
 */
#include "ModelTestSupport.h"
#include "tests/support/CaseName.h"

#include "model/Flight.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace krachberg::test {
namespace {

// A shell fired straight up at speed 0 falls back exactly onto the column it left: the impact
// column is the shooter's own.
TShot dropFrom(std::int32_t slot)
{
    // Speed 0 makes both launch velocities zero whatever the angle, and wind 0 never pushes the
    // shell sideways. X therefore stays exactly the gun's column, which is why tests may compare
    // it without a tolerance.
    return MakeShot(slot, 90, 0, 0);
}

TEST(Fire, DigsTheCraterProfileAndSparesColumn200)
{
    struct Case {
        const char* name;
        std::int32_t column;
        std::int32_t impact;
        // Maps a column to the rows it sinks; a column missing here must stay at 150.
        std::map<std::int32_t, std::int32_t> deepened;
    };
    // The depths at distances 0 to 5 are 12, 12, 12, 11, 9 and 5, then nothing. Column 200 keeps
    // its ground: with the impact at 196 it lies at distance 4 and would otherwise sink by 9.
    const Case cases[] = {
        {"middle", 100, 100,
         {{95, 5}, {96, 9}, {97, 11}, {98, 12}, {99, 12}, {100, 12}, {101, 12}, {102, 12}, {103, 11},
          {104, 9}, {105, 5}}},
        {"column 1", 1, 1, {{1, 12}, {2, 12}, {3, 12}, {4, 11}, {5, 9}, {6, 5}}},
        {"exactly at x = 0", 0, 0, {{1, 12}, {2, 12}, {3, 11}, {4, 9}, {5, 5}}},
        {"column 196", 196, 196,
         {{191, 5}, {192, 9}, {193, 11}, {194, 12}, {195, 12}, {196, 12}, {197, 12}, {198, 12}, {199, 11}}},
        {"exactly at x = 200", 200, 200, {{195, 5}, {196, 9}, {197, 11}, {198, 12}, {199, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpiel spiel;
        flattenGround(spiel);
        spiel.Players[1].X = c.column;
        spiel.Players[1].Y = 150;
        const TImpact impact = spiel.Fire(dropFrom(1));
        EXPECT_EQ(impact.Column, c.impact);
        EXPECT_EQ(impact.X, static_cast<float>(c.column));
        for (std::int32_t i = 1; i <= FieldColumns; ++i) {
            const auto found = c.deepened.find(i);
            EXPECT_EQ(spiel.Heights[i], 150 + (found == c.deepened.end() ? 0 : found->second)) << "column " << i;
        }
    }
}

struct DamageCase {
    TGameMode gameMode;
    // Damage taken by slots 1..10 as placed by damageField.
    std::array<std::int32_t, SlotCount> damage;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of DamageCase.
void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << "game mode " << static_cast<std::int32_t>(c.gameMode);
}

// Slot 1 drops a shell onto its own column 100. The others stand at distances 1 to 6; slots 2
// and 10 share column 101, and slot 5 is free (craters hit free slots' guns as well).
TSpiel damageField()
{
    TSpiel spiel;
    flattenGround(spiel);
    const std::int32_t columns[] = {100, 101, 98, 103, 96, 105, 94, 106, 150, 101};
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        placeGun(spiel, n, columns[n - 1]);
        spiel.Players[n].Active = n != 5;
    }
    return spiel;
}

class CraterDamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(CraterDamageTest, GunsInTheCraterSinkAndTakeDamageByDistance)
{
    TSpiel spiel = damageField();
    spiel.GameMode = GetParam().gameMode;
    spiel.Fire(dropFrom(1));
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        SCOPED_TRACE(testing::Message() << "slot " << n);
        const TPlayerSlot& gun = spiel.Players[n];
        EXPECT_EQ(gun.Damage, GetParam().damage[n - 1]);
        EXPECT_EQ(gun.Y, spiel.Heights[gun.X]);
        // The free slot 5 sinks and takes damage like the others, but being hit must not change
        // whether a slot is active.
        EXPECT_EQ(gun.Active, n != 5);
    }
}

// With d the distance from the impact, damage up to distance 6 is (6 - d) squared when taking
// turns and 6 - d otherwise. Slot 3 on column 98 has d = 2 and takes 16 or 4. The mode outside the
// enumeration must give the same damage as FireTogether.
INSTANTIATE_TEST_SUITE_P(Fire, CraterDamageTest,
                         testing::Values(DamageCase{TGameMode::TakeTurns, {36, 25, 16, 9, 4, 1, 0, 0, 0, 25}},
                                         DamageCase{TGameMode::FireTogether, {6, 5, 4, 3, 2, 1, 0, 0, 0, 5}},
                                         DamageCase{static_cast<TGameMode>(7), {6, 5, 4, 3, 2, 1, 0, 0, 0, 5}}),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             // A state string may carry a mode number beyond the two modes.
                             if (info.param.gameMode == TGameMode::TakeTurns)
                                 return std::string("TakingTurns");
                             // The explicit std::string is needed because a lambda without a
                             // stated return type must deduce the same type from each return.
                             if (info.param.gameMode == TGameMode::FireTogether)
                                 return std::string("FiringTogether");
                             return "Mode" + caseNumber(static_cast<std::int32_t>(info.param.gameMode));
                         });

TEST(Fire, CapsDamageAndGroundAt100And200)
{
    struct Case {
        const char* name;
        TGameMode gameMode;
        std::int32_t column;
        std::int32_t ground;
        std::int32_t damageBefore;
        std::int32_t groundAfter;
        std::int32_t damageAfter;
    };
    // Slot 2 stands in the given column with the given ground; slot 1 drops onto column 100.
    constexpr TGameMode Turns = TGameMode::TakeTurns;
    constexpr TGameMode Together = TGameMode::FireTogether;
    // The sums pass the limits on purpose: 90 + 36, 99 + 4 and 97 + 6 all end at OutDamage, and
    // ground 195 + 12 stops at 200. The stale damage of 150 lies 50 columns from the impact, so
    // the cap must reach guns the crater misses.
    const Case cases[] = {
        {"90 hit full", Turns, 100, 150, 90, 162, OutDamage},
        {"99 at distance 4", Turns, 104, 150, 99, 159, OutDamage},
        {"97 fire together", Together, 100, 150, 97, 162, OutDamage},
        {"ground at 200 stays", Turns, 101, 200, 0, 200, 25},
        {"ground 195 dug to 200", Turns, 99, 195, 10, 200, 35},
        {"stale damage far away", Turns, 150, 150, 150, 150, OutDamage},
        {"distance 6 untouched", Turns, 106, 150, 99, 150, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpiel spiel;
        flattenGround(spiel);
        placeGun(spiel, 1, 100);
        spiel.Heights[c.column] = c.ground;
        placeGun(spiel, 2, c.column, c.damageBefore);
        spiel.GameMode = c.gameMode;
        spiel.Fire(dropFrom(1));
        EXPECT_EQ(spiel.Heights[c.column], c.groundAfter);
        // The gun has to follow the capped ground, not the uncapped depth.
        EXPECT_EQ(spiel.Players[2].Y, c.groundAfter);
        EXPECT_EQ(spiel.Players[2].Damage, c.damageAfter);
    }
}

TEST(Fire, BesideTheFieldDigsNothingButRemembersTheShot)
{
    struct Case {
        std::int32_t column;
        std::int32_t angle;
    };
    // The shells leave by the left edge, the right edge and, still rising, the right edge again.
    // From column 10 at speed 50 the shell moves half a column per step, so it passes x = 0 after
    // about 20 steps, having fallen only about 0.2 rows.
    for (const Case c : {Case{10, 180}, Case{190, 0}, Case{100, 45}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.column << " at " << c.angle);
        TSpiel spiel;
        flattenGround(spiel);
        placeGun(spiel, 1, c.column);
        placeGun(spiel, 2, 5);
        placeGun(spiel, 3, 195);
        const TShot shot = MakeShot(1, c.angle, 50, 0);
        // The copy must be taken before firing; with only LastShot changed, it shows that neither
        // the ground nor the guns near both edges were touched.
        TSpiel expected = spiel;
        expected.LastShot = shot;
        const TImpact impact = spiel.Fire(shot);
        EXPECT_EQ(impact.Column, -1);
        EXPECT_GE(impact.Y, 200);
        EXPECT_TRUE(impact.X < 0 || impact.X > 200);
        expectSameGame(spiel, expected);
    }
}

// Over 0 < x < 1 there is no column: the shell falls on to row 200 as beside the field, and
// having come to rest at 0 <= x < 1 it digs around column 0.
TEST(Fire, StripLeftOfColumnOneCountsAsBesideTheField)
{
    TSpiel spiel;
    flattenGround(spiel);
    placeGun(spiel, 1, 1);
    // Wind -1 adds -1/300000 to the sideways speed at each step. The fall from row 145 to 200
    // takes about 333 steps, which moves the shell some 0.19 columns left, to x of about 0.81.
    const TImpact impact = spiel.Fire(MakeShot(1, 90, 0, -1));
    EXPECT_GT(impact.X, 0);
    EXPECT_LT(impact.X, 1);
    EXPECT_GE(impact.Y, 200);
    EXPECT_EQ(impact.Column, 0);
    const std::int32_t depth[] = {12, 12, 11, 9, 5, 0};
    for (std::int32_t col = 1; col <= 6; ++col)
        EXPECT_EQ(spiel.Heights[col], 150 + depth[col - 1]) << "column " << col;
    // Column 1 is at distance 1 from column 0, hence damage of 5 squared and a sinking of 12 rows.
    EXPECT_EQ(spiel.Players[1].Damage, 25);
    EXPECT_EQ(spiel.Players[1].Y, 162);
}

TEST(StopTest, AnswersForEveryPosition)
{
    TSpiel spiel;
    flattenGround(spiel);
    // Heights other than 150 and 200 let the answers show which row was tested.
    spiel.Heights[1] = 120;
    spiel.Heights[199] = 180;
    struct Case {
        float x;
        float y;
        bool atRest;
    };
    // From x = 1 up to but not including 200, the fraction is dropped and that column's ground
    // decides; elsewhere only row 200 does. So x = 200 at y = 199 is still falling although the
    // ground there is at 150. An x of 1e30 does not fit a 32-bit integer, so the range has to be
    // tested before x is converted to a column.
    const Case cases[] = {
        {0.5f, -1e30f, false}, {0.5f, 120, false},  {0.5f, 199.99f, false}, {0.5f, 200, true},
        {0.5f, 1e30f, true},   {1e-30f, 199, false}, {0.99999994f, 200, true}, {1, 119.9f, false},
        {1, 120, true},        {1.5f, 120, true},   {199.99f, 180, true},   {199.99f, 179, false},
        {200, 199, false},     {200, 200, true},    {0, 199, false},        {0, 200, true},
        {-0.0f, 200, true},    {-5, 250, true},     {-5, -250, false},      {1e30f, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", y " << c.y);
        EXPECT_EQ(atRest(spiel, c.x, c.y), c.atRest);
    }
}

} // namespace
} // namespace krachberg::test
