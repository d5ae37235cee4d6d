/*
 * Checks how the computer player aims and how long it waits before firing, on small games set up
 * by hand. findBestShot chooses a shot for a slot, evaluate foretells what a shot would do, and
 * Fire carries it out, so the tests can hold the forecast against the real result. TAimer adds the
 * error of its level to the best shot; it and TReactionTime draw from a seed, which is why two
 * objects with the same seed are compared call by call.
 */
#include "bot/Aim.h"

#include "model/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace krachberg {
namespace {

// A game of its own on flat ground; only the guns placed by the test are active.
class AimTest : public testing::Test {
protected:
    AimTest()
    {
        // Columns count from 1 to FieldColumns, so index 0 is left alone.
        for (std::int32_t i = 1; i <= FieldColumns; ++i)
            m_spiel.Heights[i] = 150;
    }

    // The gun is set on the ground as it is at this moment, so the heights must be in place before
    // the call.
    void place(std::int32_t slot, std::int32_t column, std::int32_t damage = 0)
    {
        TPlayerSlot& gun = m_spiel.Players[slot];
        gun.Active = true;
        gun.X = column;
        gun.Y = m_spiel.Heights[column];
        gun.Damage = damage;
    }

    TSpiel m_spiel;
};

TEST_F(AimTest, HitsAnOpponentFortyColumnsAwayWithinThreeShots)
{
    struct TCase {
        std::int32_t shooter;
        std::int32_t opponent;
        std::int32_t Wind;
    };
    const TCase cases[] = {
        {80, 120, 0}, {120, 80, 0}, {20, 60, 0}, {180, 140, 0}, {80, 120, 50}, {80, 120, -50},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "shooter " << c.shooter << ", opponent " << c.opponent
                                        << ", wind " << c.Wind);
        // Damage and a changed ground would carry over from the case before, so each case starts
        // with a new game and flat ground as in the constructor.
        m_spiel = TSpiel();
        for (std::int32_t i = 1; i <= FieldColumns; ++i)
            m_spiel.Heights[i] = 150;
        place(1, c.shooter);
        place(2, c.opponent);
        m_spiel.Wind = c.Wind;
        // Level 3 has an aim error of 0, so the shots are the best ones found, without any spread.
        TAimer aimer(3, 1);
        std::int32_t shots = 0;
        while (shots < 3 && m_spiel.Players[2].Damage == 0) {
            // The aim is worked out anew for each shot, from the game as the last one left it.
            m_spiel.Fire(aimer.aim(m_spiel, 1));
            ++shots;
        }
        EXPECT_GT(m_spiel.Players[2].Damage, 0) << "no hit in three shots";
        EXPECT_EQ(m_spiel.Players[1].Damage, 0);
    }
}

TEST_F(AimTest, SparesItsOwnGunWhenTheOpponentStandsClose)
{
    // A direct hit four columns away would cost the own gun 4; the best shot that spares it
    // comes down six columns away, two beyond the opponent, and does 16.
    place(1, 100);
    place(2, 104);
    const TShot shot = findBestShot(m_spiel, 1);
    const TShotOutcome outcome = evaluate(m_spiel, shot);
    EXPECT_EQ(outcome.selfDamage, 0);
    EXPECT_EQ(outcome.opponentDamage, 16);

    // Fires on a copy, to show that the forecast of 0 and 16 is what a real shot does.
    TSpiel fired = m_spiel;
    fired.Fire(shot);
    EXPECT_EQ(fired.Players[1].Damage, 0);
    EXPECT_EQ(fired.Players[2].Damage, 16);
}

TEST_F(AimTest, TakesTheLeastOwnDamageWhenNoShotSparesItsGun)
{
    // The gun stands at the bottom of a shaft: every shell comes down on it (36) or in the
    // column next to it (25).
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        m_spiel.Heights[i] = 0;
    // Heights are counted downwards: 200 among columns of 0 is a deep shaft, not a tower.
    m_spiel.Heights[100] = 200;
    place(1, 100);
    place(2, 150);
    const TShotOutcome outcome = evaluate(m_spiel, findBestShot(m_spiel, 1));
    EXPECT_EQ(outcome.selfDamage, 25);
}

TEST_F(AimTest, AimsOnlyAtLivingOpponents)
{
    // Slot 2 is out, slot 3 is a free slot's gun; only slot 4 may be aimed at. Free slots take
    // damage like any gun but count for nothing.
    place(1, 100);
    place(2, 130, 100);
    place(3, 70);
    // Must come after place(), which makes the slot active.
    m_spiel.Players[3].Active = false;
    place(4, 160);
    const TShot shot = findBestShot(m_spiel, 1);
    TSpiel fired = m_spiel;
    fired.Fire(shot);
    EXPECT_GT(fired.Players[4].Damage, 0);
    EXPECT_EQ(fired.Players[3].Damage, 0);
    EXPECT_EQ(fired.Players[2].Damage, OutDamage);

    // The forecast counts slot 4 alone, so it must equal the damage that gun really took.
    const TShotOutcome outcome = evaluate(m_spiel, shot);
    EXPECT_EQ(outcome.opponentDamage, fired.Players[4].Damage);
}

TEST_F(AimTest, EvaluatingLeavesTheGameAlone)
{
    place(1, 100);
    place(2, 140);
    const TSpiel before = m_spiel;
    const TShotOutcome outcome = evaluate(m_spiel, MakeShot(1, 45, 25, 0));
    EXPECT_EQ(m_spiel.Heights, before.Heights);
    EXPECT_EQ(m_spiel.Players[2].Damage, 0);
    // A shot that is only tried out must not be remembered as fired.
    EXPECT_EQ(m_spiel.LastShot, before.LastShot);
    // The worked flight 45 / 25 from column 100 rests at x = 167.35054: 27 columns past the
    // opponent's column centre.
    EXPECT_EQ(outcome.opponentDamage, 0);
    EXPECT_EQ(outcome.miss, 167.35054f - 140.5f);
}

TEST_F(AimTest, AimErrorStaysWithinItsLevelAndRepeatsWithTheSeed)
{
    TRandom generator(11);
    m_spiel.NewLandscape(generator);
    m_spiel.AddPlayer();
    m_spiel.AddPlayer();
    // Nothing is fired in this test, so this one shot stays the right centre for measuring every
    // error below.
    const TShot best = findBestShot(m_spiel, 1);
    for (const std::int32_t level : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        TAimer aimer(level, 42);
        TAimer again(level, 42);
        bool erred = false;
        for (int i = 0; i < 10; ++i) {
            const TShot shot = aimer.aim(m_spiel, 1);
            // Both aimers must be asked equally often and in step, or their series would no longer
            // match.
            EXPECT_EQ(shot, again.aim(m_spiel, 1));
            EXPECT_LE(std::abs(shot.Angle - best.Angle), aimError(level));
            EXPECT_LE(std::abs(shot.Speed - best.Speed), aimError(level));
            EXPECT_EQ(shot.Player, 1);
            EXPECT_EQ(shot.Wind, m_spiel.Wind);
            erred = erred || !(shot == best);
        }
        // Ten shots at levels 1 and 2 must include one that differs from the best; at level 3 all
        // must equal it. The fixed seed makes the result the same on each run.
        EXPECT_EQ(erred, level < 3);
    }
    EXPECT_EQ(aimError(3), 0);
    EXPECT_EQ(aimError(2), 2);
    EXPECT_EQ(aimError(1), 9);
}

TEST(ReactionTime, TwoToFourSecondsWithSpreadRepeatingWithTheSeed)
{
    TReactionTime reaction(7);
    TReactionTime again(7);
    std::int64_t sum = 0;
    // The two start at the opposite ends of the range, so the first draw replaces both.
    std::int32_t shortest = MaxReactionMs;
    std::int32_t longest = MinReactionMs;
    constexpr int Draws = 2000;
    for (int i = 0; i < Draws; ++i) {
        const std::int32_t ms = reaction.nextMs();
        ASSERT_EQ(ms, again.nextMs());
        ASSERT_GE(ms, MinReactionMs);
        ASSERT_LE(ms, MaxReactionMs);
        sum += ms;
        shortest = std::min(shortest, ms);
        longest = std::max(longest, ms);
    }
    // The mean of the 2000 draws must lie between 2940 and 3060 ms. The two checks after it ask
    // for draws near both ends, which a constant three seconds would fail.
    EXPECT_NEAR(static_cast<double>(sum) / Draws, 3000, 60) << "most often near three seconds";
    EXPECT_LT(shortest, 2300);
    EXPECT_GT(longest, 3700);
    EXPECT_NE(TReactionTime(8).nextMs(), TReactionTime(7).nextMs());
}

// The wait needs both conditions: a level below 3 and the mode in which all fire together. When
// players take turns, no level waits.
TEST(ReactionTime, OnlyLevelsOneAndTwoWaitItAndOnlyWhenFiringTogether)
{
    EXPECT_TRUE(waitsReactionTime(1, TGameMode::FireTogether));
    EXPECT_TRUE(waitsReactionTime(2, TGameMode::FireTogether));
    EXPECT_FALSE(waitsReactionTime(3, TGameMode::FireTogether));
    for (const std::int32_t level : {1, 2, 3})
        EXPECT_FALSE(waitsReactionTime(level, TGameMode::TakeTurns));
}

} // namespace
} // namespace krachberg
