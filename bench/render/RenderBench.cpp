// One full battlefield drawing on the widget against one clear of the same widget: the player
// window redraws on every change of the aiming fields, so a drawing should cost a small
// multiple of a clear. The aim preview is a drawing plus the first 30 points of the path.
//
// The cases run in random interleaving unless the command line says otherwise: a drawing and
// its clear then take turns, so a busy spell of the machine falls on both alike.

#include "model/Random.h"
#include "model/Spiel.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

using namespace krachberg;

namespace {

// A generated landscape with all ten guns at different damages, take-turns mode, and a last
// shot straight up at full speed from the gun standing nearest row 150: some 2000 points.
TSpiel fullBattlefield()
{
    TRandom generator(2024);
    TSpiel game;
    game.NewLandscape(generator);
    std::int32_t shooter = 1;
    for (std::int32_t j = 1; j <= SlotCount; ++j) {
        game.AddPlayer();
        game.Players[j].Damage = 10 * (j - 1);
        if (std::abs(game.Players[j].Y - 150) < std::abs(game.Players[shooter].Y - 150))
            shooter = j;
    }
    game.GameMode = TGameMode::TakeTurns;
    game.Turn = 2;
    game.LastShot = MakeShot(shooter, 90, 100, 0);
    return game;
}

std::int32_t pathPoints(const TSpiel& game)
{
    TSpiel copy = game;
    copy.PaintBox = nullptr;
    return copy.Fire(game.LastShot).Steps;
}

std::unique_ptr<TPaintBox> shownBox(benchmark::State& state)
{
    auto box = std::make_unique<TPaintBox>();
    box->setFont(arialFont());
    box->resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    box->show();
    QApplication::processEvents();
    return box;
}

void drawBattlefield(benchmark::State& state)
{
    const auto box = shownBox(state);
    TSpiel game = fullBattlefield();
    game.PaintBox = box.get();
    for (auto _ : state) {
        game.Draw(1);
        benchmark::DoNotOptimize(box->image().constBits());
    }
    state.counters["path_points"] = pathPoints(game);
}

void clearView(benchmark::State& state)
{
    const auto box = shownBox(state);
    for (auto _ : state) {
        box->clear();
        benchmark::DoNotOptimize(box->image().constBits());
    }
}

void aimPreview(benchmark::State& state)
{
    const auto box = shownBox(state);
    TSpiel game = fullBattlefield();
    game.PaintBox = box.get();
    const TShot aim = MakeShot(1, 60, 70, game.Wind);
    for (auto _ : state) {
        game.Draw(1);
        game.DrawAimHint(aim);
        benchmark::DoNotOptimize(box->image().constBits());
    }
}

BENCHMARK(drawBattlefield)->Args({458, 272})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(clearView)->Args({458, 272})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(aimPreview)->Args({458, 272})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    const auto setsInterleaving = [](const char* a) {
        return std::strstr(a, "--benchmark_enable_random_interleaving") != nullptr;
    };
    if (std::none_of(args.begin(), args.end(), setsInterleaving))
        args.insert(args.begin() + 1, interleaving);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
