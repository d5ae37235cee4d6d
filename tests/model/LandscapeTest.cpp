#include "ModelTestSupport.h"

#include "model/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>

namespace krachberg::test {
namespace {

constexpr std::uint32_t LandscapeSeeds = 10000;

std::set<std::int32_t> Range(std::int32_t from, std::int32_t to)
{
    std::set<std::int32_t> values;
    for (std::int32_t v = from; v <= to; ++v)
        values.insert(v);
    return values;
}

// The ground tends to rise up to the first hilltop (column 50), fall into the valley
// (column 100), rise to the second hilltop (150) and fall to the right edge.
enum class Slope { Rising, Level, Falling };

Slope slopeOf(std::int32_t column)
{
    if (column == 50 || column == 100 || column == 150)
        return Slope::Level;
    if (column < 50 || (column > 100 && column < 150))
        return Slope::Rising;
    return Slope::Falling;
}

void expectGunsPlaced(const TSpiel& spiel)
{
    for (std::int32_t j = 1; j <= SlotCount; ++j) {
        SCOPED_TRACE(testing::Message() << "slot " << j);
        const TPlayerSlot& gun = spiel.Players[j];
        EXPECT_GE(gun.X, 10);
        EXPECT_LE(gun.X, 190);
        if (gun.X >= 1 && gun.X <= FieldColumns) {
            EXPECT_EQ(gun.Y, spiel.Heights[gun.X]);
        }
        EXPECT_EQ(gun.Angle, 90);
        EXPECT_EQ(gun.Damage, 0);
        for (std::int32_t k = j + 1; k <= SlotCount; ++k)
            EXPECT_GE(std::abs(gun.X - spiel.Players[k].X), 10) << "and slot " << k;
    }
}

TEST(NewLandscape, KeepsItsPropertiesOverManySeeds)
{
    TRecordingSurface view(400, 300);
    TSpiel spiel(&view);
    spiel.Turn = 7;
    spiel.GameMode = TGameMode::FireTogether;
    for (std::int32_t n = 1; n <= SlotCount; ++n)
        spiel.Players[n].Active = n % 2 == 0;

    std::set<std::int32_t> winds;
    std::set<std::int32_t> firstColumns;
    std::set<std::int32_t> gunColumns;
    std::array<std::set<std::int32_t>, 3> steps;
    for (std::uint32_t seed = 1; seed <= LandscapeSeeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // Whatever the previous game left behind is replaced or kept as documented.
        for (std::int32_t n = 1; n <= SlotCount; ++n) {
            spiel.Players[n].Damage = OutDamage;
            spiel.Players[n].Angle = 3;
        }
        spiel.LastShot = MakeShot(4, 45, 70, -12);

        TRandom generator(seed);
        spiel.NewLandscape(generator);

        EXPECT_GE(spiel.Wind, -30);
        EXPECT_LE(spiel.Wind, 30);
        winds.insert(spiel.Wind);
        EXPECT_GE(spiel.Heights[1], 119);
        EXPECT_LE(spiel.Heights[1], 178);
        firstColumns.insert(spiel.Heights[1]);
        for (std::int32_t i = 1; i <= FieldColumns; ++i) {
            EXPECT_GE(spiel.Heights[i], 100) << "column " << i;
            EXPECT_LE(spiel.Heights[i], 200) << "column " << i;
        }
        for (std::int32_t i = 2; i <= FieldColumns; ++i)
            steps[static_cast<int>(slopeOf(i))].insert(spiel.Heights[i] - spiel.Heights[i - 1]);
        expectGunsPlaced(spiel);
        for (std::int32_t n = 1; n <= SlotCount; ++n)
            gunColumns.insert(spiel.Players[n].X);

        EXPECT_EQ(spiel.LastShot, MakeShot(0, 0, 0, 0));
        EXPECT_EQ(spiel.PaintBox, &view);
        EXPECT_EQ(spiel.Turn, 7);
        EXPECT_EQ(spiel.GameMode, TGameMode::FireTogether);
        for (std::int32_t n = 1; n <= SlotCount; ++n)
            EXPECT_EQ(spiel.Players[n].Active, n % 2 == 0) << "slot " << n;
        if (HasFailure())
            break;
    }
    // Over this many landscapes every value the rules allow turns up, and nothing else: a
    // narrower draw or a wrong slope shows here.
    EXPECT_EQ(winds, Range(-30, 30));
    EXPECT_EQ(firstColumns, Range(119, 178));
    EXPECT_EQ(gunColumns, Range(10, 190));
    EXPECT_EQ(steps[static_cast<int>(Slope::Rising)], Range(-6, 4));
    EXPECT_EQ(steps[static_cast<int>(Slope::Level)], Range(-5, 5));
    EXPECT_EQ(steps[static_cast<int>(Slope::Falling)], Range(-4, 6));
}

// Wind, start level, then one draw per column; a candidate outside rows 100..200 takes the
// height of the column on its left (it is not clamped to the band).
TEST(NewLandscape, DrawsWindLevelAndGroundInOrder)
{
    for (std::uint32_t seed = 1; seed <= 500; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TRandom generator(seed);
        const std::int32_t wind = generator(61) - 30;
        std::int32_t level = generator(50) + 125;
        std::array<std::int32_t, FieldColumns + 1> heights{};
        for (std::int32_t i = 1; i <= FieldColumns; ++i) {
            const std::int32_t bias = slopeOf(i) == Slope::Rising ? -1 : slopeOf(i) == Slope::Level ? 0 : 1;
            std::int32_t candidate = level + generator(11) - 5 + bias;
            if (candidate < 100 || candidate > 200)
                candidate = heights[i - 1];
            heights[i] = level = candidate;
        }

        TSpiel spiel;
        generator = TRandom(seed);
        spiel.NewLandscape(generator);
        EXPECT_EQ(spiel.Wind, wind);
        for (std::int32_t i = 1; i <= FieldColumns; ++i)
            ASSERT_EQ(spiel.Heights[i], heights[i]) << "column " << i;
    }
}

TEST(NewLandscape, SameSeedSameLandscape)
{
    TSpiel first;
    TSpiel second;
    TRandom generator(4711);
    first.NewLandscape(generator);
    generator = TRandom(4711);
    second.NewLandscape(generator);
    expectSameGame(second, first);
}

// Placement compares a new gun with the position every other slot holds at that moment,
// including the stale positions of the slots still to come. Nine stale guns 19 columns apart
// shut out all of 10..180, so slot 1 can only go to 181..190 (or, mirrored, to 10..19); the
// placement must still end, and the other slots then find room as well.
TEST(NewLandscape, PlacementEndsWhateverStalePositionsExclude)
{
    struct Layout {
        const char* name;
        std::array<std::int32_t, SlotCount - 1> stale;
        std::int32_t firstFrom;
        std::int32_t firstTo;
    };
    const Layout layouts[] = {
        {"spread from the left", {19, 38, 57, 76, 95, 114, 133, 152, 171}, 181, 190},
        {"spread from the right", {181, 162, 143, 124, 105, 86, 67, 48, 29}, 10, 19},
        {"bunched in the middle", {100, 100, 100, 100, 100, 100, 100, 100, 100}, 10, 190},
        {"beyond the field, as a state string may leave them",
         {-50, 204, 0, 200, 199, 9, 191, -1, 201},
         10,
         190},
    };
    for (const Layout& layout : layouts) {
        for (std::uint32_t seed = 1; seed <= 200; ++seed) {
            SCOPED_TRACE(testing::Message() << layout.name << ", seed " << seed);
            TSpiel spiel;
            for (std::int32_t n = 2; n <= SlotCount; ++n)
                spiel.Players[n].X = layout.stale[n - 2];
            TRandom generator(seed);
            spiel.NewLandscape(generator);
            EXPECT_GE(spiel.Players[1].X, layout.firstFrom);
            EXPECT_LE(spiel.Players[1].X, layout.firstTo);
            expectGunsPlaced(spiel);
            if (HasFailure())
                break;
        }
    }
}

} // namespace
} // namespace krachberg::test
