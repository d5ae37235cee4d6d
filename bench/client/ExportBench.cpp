// The export of a recorded game of 20 shots to an animated GIF at the player window's size,
// against drawing the same pictures without writing them. The file's size is a counter.

#include "client/ReplayExport.h"
#include "tests/support/RecordedGame.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace krachberg;

namespace {

constexpr std::int32_t Shots = 20;

// Level 1 misses often enough that two computer players fire 20 shots before a game over.
const TReplayTimeline& game()
{
    static const TReplayTimeline timeline(test::playRecordedGame(4, 1, Shots));
    return timeline;
}

void exportTwentyShots(benchmark::State& state)
{
    QTemporaryDir dir;
    TExportOptions options;
    options.out = dir.filePath(QStringLiteral("game.gif"));
    const TReplayTimeline& timeline = game();
    TExportResult result;
    for (auto _ : state)
        result = exportGif(timeline, options);
    if (!result.error.isEmpty() || result.shots != Shots)
        state.SkipWithError("the export failed or the game has not 20 shots");
    state.counters["frames"] = result.frames;
    state.counters["kbytes"] = static_cast<double>(QFileInfo(options.out).size()) / 1024;
}

void drawTwentyShots(benchmark::State& state)
{
    TPaintBox box;
    box.setFont(arialFont());
    box.resize(458, 272);
    const std::vector<TReplayStep> steps = game().steps(0, game().messageCount() - 1, true);
    for (auto _ : state) {
        for (const TReplayStep& step : steps)
            game().draw(step, box);
        benchmark::DoNotOptimize(box.image().constBits());
    }
    state.counters["frames"] = static_cast<double>(steps.size());
}

} // namespace

BENCHMARK(exportTwentyShots)->Unit(benchmark::kMillisecond);
BENCHMARK(drawTwentyShots)->Unit(benchmark::kMillisecond);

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
