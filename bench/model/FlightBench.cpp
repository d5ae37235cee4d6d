#include "model/Extended.h"
#include "model/Flight.h"
#include "model/Spiel.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace krachberg {
namespace {

// The longest flight of the aiming ranges: straight up at speed 100 from flat ground at row 150,
// the gun in column 100. It comes down after 2007 steps.
constexpr std::int32_t VerticalSteps = 2007;
constexpr std::int32_t Shooter = 1;

TSpiel verticalField()
{
    TSpiel spiel;
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        spiel.Heights[i] = 150;
    spiel.Players[Shooter] = {true, 100, 150, 90, 0};
    return spiel;
}

const TShot VerticalShot = MakeShot(Shooter, 90, 100, 0);

benchmark::Counter perStep(std::int64_t steps)
{
    return benchmark::Counter(static_cast<double>(steps),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One step as Fire makes it: stop test, wind, move, gravity. The steps run back to back on one
// flight, each waiting for the last, as in a real flight; at rest it starts again.
void BM_FlightStep(benchmark::State& state)
{
    const TSpiel spiel = verticalField();
    const TPlayerSlot& gun = spiel.Players[Shooter];
    TFlight f = TFlight::launch(VerticalShot, gun.X, gun.Y);
    for (auto _ : state) {
        if (atRest(spiel, f.x, f.y)) [[unlikely]]
            f = TFlight::launch(VerticalShot, gun.X, gun.Y);
        f.push(VerticalShot.Wind);
        f.move();
        benchmark::DoNotOptimize(f.y);
    }
}
BENCHMARK(BM_FlightStep);

// The whole Fire of the vertical shot, crater and damage included, on a fresh copy of the game
// each time; BM_GameCopy gives the share of the copy.
void BM_VerticalFire(benchmark::State& state)
{
    const TSpiel field = verticalField();
    for (auto _ : state) {
        TSpiel spiel = field;
        const TImpact impact = spiel.Fire(VerticalShot);
        benchmark::DoNotOptimize(impact);
        benchmark::DoNotOptimize(spiel);
    }
    state.counters["per_step"] = perStep(VerticalSteps);
}
BENCHMARK(BM_VerticalFire);

void BM_GameCopy(benchmark::State& state)
{
    const TSpiel field = verticalField();
    for (auto _ : state) {
        TSpiel spiel = field;
        benchmark::DoNotOptimize(spiel);
    }
}
BENCHMARK(BM_GameCopy);

// The machine's limit for a flight: only the three dependent single-precision additions of a
// step, as many as the vertical flight makes.
void BM_BareAdditions(benchmark::State& state)
{
    for (auto _ : state) {
        float x = 100;
        float y = 145;
        float vx = -4.37e-8f;
        float vy = -1;
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(vx);
        benchmark::DoNotOptimize(vy);
        for (std::int32_t i = 0; i < VerticalSteps; ++i) {
            x += vx;
            y += vy;
            vy += 0.001f;
        }
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(vy);
    }
    state.counters["per_step"] = perStep(VerticalSteps);
}
BENCHMARK(BM_BareAdditions);

// What no flight can go below while it rounds as it must: the step's four assignments alone,
// each in extended precision and stored as a float, without the stop test. The two velocity
// chains go through memory for their rounding on every step.
void BM_BareRoundedSteps(benchmark::State& state)
{
    const TSpiel spiel = verticalField();
    const TPlayerSlot& gun = spiel.Players[Shooter];
    for (auto _ : state) {
        TFlight f = TFlight::launch(VerticalShot, gun.X, gun.Y);
        TExtended push = TFlight::windPush(VerticalShot.Wind);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(push);
        for (std::int32_t i = 0; i < VerticalSteps; ++i) {
            f.pushBy(push);
            f.move();
        }
        benchmark::DoNotOptimize(f);
    }
    state.counters["per_step"] = perStep(VerticalSteps);
}
BENCHMARK(BM_BareRoundedSteps);

// A speed far beyond the aiming range: the shell rises for ever and the step bound ends it.
void BM_FireAtTheStepBound(benchmark::State& state)
{
    const TSpiel field = verticalField();
    const TShot shot = MakeShot(Shooter, 90, std::numeric_limits<std::int32_t>::max(), 0);
    for (auto _ : state) {
        TSpiel spiel = field;
        const TImpact impact = spiel.Fire(shot);
        benchmark::DoNotOptimize(impact);
    }
    state.counters["per_step"] = perStep(MaxFlightSteps);
}
BENCHMARK(BM_FireAtTheStepBound)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace krachberg

BENCHMARK_MAIN();
