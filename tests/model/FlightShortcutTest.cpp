// Fire and the path plotting take shortcuts: the wind's push is worked out once per flight, and
// the ground is tested only once the shell is as low as the highest resting row. Here both are
// held against the plain flight, every step tested and pushed as the flight defines it, over
// many random shots on random landscapes: the same steps, the same last bit, the same pixels.
//
// KRACHBERG_FLIGHT_SWEEP_SHOTS sets another number of shots (say 100000 before a change of the
// flight is committed).

#include "ModelTestSupport.h"

#include "model/Flight.h"
#include "model/Random.h"
#include "model/ViewMapping.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <limits>
#include <random>

namespace krachberg::test {
namespace {

constexpr std::int32_t DefaultSweepShots = 4000;

std::int32_t sweepShots()
{
    const char* text = std::getenv("KRACHBERG_FLIGHT_SWEEP_SHOTS");
    return text != nullptr ? std::atoi(text) : DefaultSweepShots;
}

struct TPlainFlight {
    float x = 0;
    float y = 0;
    std::int32_t steps = 0;
};

TPlainFlight plainFlight(const TSpiel& spiel, const TShot& shot)
{
    const TPlayerSlot& gun = spiel.Players[shot.Player];
    TFlight f = TFlight::launch(shot, gun.X, gun.Y);
    std::int32_t steps = 0;
    while (steps < MaxFlightSteps && !atRest(spiel, f.x, f.y)) {
        f.push(shot.Wind);
        f.move();
        ++steps;
    }
    return {f.x, f.y, steps};
}

std::vector<TRecordingSurface::TPixel> plainPath(const TSpiel& spiel, const TShot& shot,
                                                 bool toRest, std::int32_t steps,
                                                 TRecordingSurface& view)
{
    const TPlayerSlot& gun = spiel.Players[shot.Player];
    TFlight f = TFlight::launch(shot, gun.X, gun.Y);
    for (std::int32_t step = 0; step < steps && !(toRest && atRest(spiel, f.x, f.y)); ++step) {
        f.push(shot.Wind);
        const std::int32_t px = viewPixel(view.Width(), f.x);
        const std::int32_t py = viewPixel(view.Height(), f.y);
        if (px >= 0 && py >= 0)
            view.setPixel(px, py, SlotColours[shot.Player]);
        f.move();
    }
    return view.pixels;
}

using TPixels = std::vector<TRecordingSurface::TPixel>;

bool samePixels(const TPixels& a, const TPixels& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].X != b[i].X || a[i].Y != b[i].Y || !(a[i].colour == b[i].colour))
            return false;
    return true;
}

// A generated landscape, now and then roughened with heights of any row from above the view to
// below the bottom, with up to ten guns.
TSpiel randomField(std::mt19937& random)
{
    TRandom generator(random());
    TSpiel spiel;
    spiel.NewLandscape(generator);
    if (random() % 4 == 0)
        for (std::int32_t k = 1; k <= FieldColumns; ++k)
            spiel.Heights[k] = static_cast<std::int32_t>(random() % 260) - 30;
    const std::int32_t guns = 1 + static_cast<std::int32_t>(random() % SlotCount);
    for (std::int32_t j = 0; j < guns; ++j)
        spiel.AddPlayer();
    return spiel;
}

// Mostly shots within the aiming ranges; one in ten anything a typed field can carry.
TShot randomShot(std::mt19937& random, const TSpiel& spiel)
{
    std::int32_t player = 1;
    while (player < SlotCount && spiel.Players[player + 1].Active && random() % 2 == 0)
        ++player;
    if (random() % 10 == 0) {
        std::uniform_int_distribution<std::int32_t> any(-1000000, 1000000);
        return MakeShot(player, any(random), any(random) / 100, any(random) / 1000);
    }
    return MakeShot(player, static_cast<std::int32_t>(random() % 181),
                    static_cast<std::int32_t>(random() % 101),
                    static_cast<std::int32_t>(random() % 101) - 50);
}

TEST(FlightShortcuts, FireAndPathsMatchThePlainFlightOverRandomShots)
{
    std::mt19937 random(20261222);
    const std::int32_t shots = sweepShots();
    std::int32_t pathsCompared = 0;
    for (std::int32_t i = 0; i < shots; ++i) {
        const TSpiel field = randomField(random);
        const TShot shot = randomShot(random, field);
        SCOPED_TRACE(testing::PrintToString(shot) + " on shot " + std::to_string(i));

        const TPlainFlight plain = plainFlight(field, shot);
        TSpiel spiel = field;
        const TImpact impact = spiel.Fire(shot);
        ASSERT_EQ(impact.Steps, plain.steps);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(impact.X), std::bit_cast<std::uint32_t>(plain.x));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(impact.Y), std::bit_cast<std::uint32_t>(plain.y));

        // The paths on a view of the window's size; fewer of them, they cost more.
        if (i % 8 != 0)
            continue;
        ++pathsCompared;
        TRecordingSurface expectedView(458, 272);
        TRecordingSurface drawnView(458, 272);
        TSpiel drawing = field;
        drawing.PaintBox = &drawnView;
        drawing.DrawFlightPath(shot);
        ASSERT_TRUE(samePixels(drawnView.pixels, plainPath(field, shot, true, MaxFlightSteps, expectedView)));

        TRecordingSurface expectedHint(1920, 1080);
        TRecordingSurface drawnHint(1920, 1080);
        drawing.PaintBox = &drawnHint;
        drawing.DrawAimHint(shot);
        ASSERT_TRUE(samePixels(drawnHint.pixels, plainPath(field, shot, false, 30, expectedHint)));
    }
    EXPECT_GT(pathsCompared, 0);
}

} // namespace
} // namespace krachberg::test
