#include "bot/Aim.h"

#include "model/Random.h"

#include <benchmark/benchmark.h>

namespace {

using namespace krachberg;

// A generated landscape with guns in slots 1..guns, as a game of that many would have it.
TSpiel gameOf(std::int32_t guns, std::uint32_t seed)
{
    TRandom generator(seed);
    TSpiel spiel;
    spiel.NewLandscape(generator);
    for (std::int32_t i = 0; i < guns; ++i)
        spiel.AddPlayer();
    return spiel;
}

// One aiming search of slot 1 in a game of 2, 4 or 10 guns (the first argument), over several
// landscapes (the second) so that no single easy or hard landscape decides the figure. With
// more guns there are more targets to try and more guns in the way.
void BM_FindBestShot(benchmark::State& state)
{
    const TSpiel spiel =
        gameOf(static_cast<std::int32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(findBestShot(spiel, 1));
}
BENCHMARK(BM_FindBestShot)
    ->ArgsProduct({{2, 4, 10}, benchmark::CreateDenseRange(1, 8, 1)})
    ->ArgNames({"guns", "landscape"})
    ->Unit(benchmark::kMillisecond);

} // namespace
