// Writes the README's animated picture of a short recorded game between two computer players,
// exported as `krachberg --export` does it.
//
// Usage: replay_picture [output file, default docs/game.gif] [seed, default 1]

#include "client/ReplayExport.h"
#include "tests/support/RecordedGame.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace krachberg;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/game.gif");
    const std::uint32_t seed = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 1;

    // Level 3: the computer players aim as well as they can.
    const TReplayTimeline timeline(test::playRecordedGame(seed, 3, 40));
    TExportOptions options;
    options.out = out;
    const TExportResult result = exportGif(timeline, options);
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "replay_picture: %s\n", result.error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s: %d shots, %d frames\n", out.toLocal8Bit().constData(), result.shots, result.frames);
    return 0;
}
