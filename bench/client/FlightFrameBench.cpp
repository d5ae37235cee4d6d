// One frame of the shell's flight in the player window's battlefield against one clear of the
// same view. A frame draws only what changed since the one before (the path's new points, the
// shell moved, or the explosion grown), so it should cost well below a clear even at
// 1920 x 1080; the frames run at the window's pace of one every 16 ms through a whole flight
// and its explosion, over and over.
#include "client/FlightAnimation.h"
#include "model/Random.h"
#include "model/Spiel.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace krachberg;

namespace {

constexpr std::int64_t FrameMs = 16;

// Ten guns on a generated landscape; slot 1 fires high and far, some 1,500 steps.
TSpiel battlefield()
{
    TRandom generator(2024);
    TSpiel game;
    game.NewLandscape(generator);
    for (std::int32_t j = 1; j <= SlotCount; ++j)
        game.AddPlayer();
    return game;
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

void flightFrame(benchmark::State& state, bool repaint)
{
    const auto box = shownBox(state);
    const TSpiel game = battlefield();
    const TShot shot = MakeShot(1, game.Players[1].X < 100 ? 60 : 120, 80, game.Wind);
    auto animation = std::make_unique<TFlightAnimation>(*box, game, shot, 1);
    std::int64_t t = 0;
    for (auto _ : state) {
        if (animation->frameAt(t) == TFlightAnimation::TPhase::Done) {
            state.PauseTiming();
            animation = std::make_unique<TFlightAnimation>(*box, game, shot, 1);
            t = 0;
            state.ResumeTiming();
        }
        if (repaint)
            box->repaint();
        benchmark::DoNotOptimize(box->image().constBits());
        t += FrameMs;
    }
    state.counters["path_points"] = static_cast<double>(animation->path().size());
}

void animationFrame(benchmark::State& state)
{
    flightFrame(state, false);
}

void animationFrameAndRepaint(benchmark::State& state)
{
    flightFrame(state, true);
}

void clearView(benchmark::State& state)
{
    const auto box = shownBox(state);
    for (auto _ : state) {
        box->clear();
        benchmark::DoNotOptimize(box->image().constBits());
    }
}

void clearAndRepaint(benchmark::State& state)
{
    const auto box = shownBox(state);
    for (auto _ : state) {
        box->clear();
        box->repaint();
        benchmark::DoNotOptimize(box->image().constBits());
    }
}

BENCHMARK(animationFrame)->Args({458, 272})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(clearView)->Args({458, 272})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(animationFrameAndRepaint)->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(clearAndRepaint)->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
