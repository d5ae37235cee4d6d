#include "bot/Aim.h"

#include "model/Random.h"

#include <benchmark/benchmark.h>

namespace {

using namespace krachberg;

// A generated landscape with four guns in slots 1..4, as a game of four would have it.
TSpiel FourGunGame(std::uint32_t seed)
{
    SeedRandom(seed);
    TSpiel spiel;
    spiel.NewLandscape();
    for (int i = 0; i < 4; ++i)
        spiel.AddPlayer();
    return spiel;
}

// One aiming search of slot 1, over several landscapes so that no single easy or hard
// landscape decides the figure.
void BM_FindBestShot(benchmark::State& state)
{
    const TSpiel spiel = FourGunGame(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindBestShot(spiel, 1));
}
BENCHMARK(BM_FindBestShot)->DenseRange(1, 8)->Unit(benchmark::kMillisecond);

} // namespace
