#pragma once

#include "client/ExportOptions.h"
#include "client/ReplayTimeline.h"

#include <QString>

#include <cstdint>

namespace krachberg {

// A new state stays so long in an exported picture, and the last one longer, before the
// animation starts again.
inline constexpr std::int32_t ExportStatePauseMs = 800;
inline constexpr std::int32_t ExportLastPauseMs = 3000;

struct TExportResult {
    // Empty on success; otherwise one line.
    QString error;
    std::int32_t frames = 0;
    std::int32_t shots = 0;
};

// The first and last message of the pictures for a shot range: from the state before shot
// fromShot to the state after shot toShot; error is set where the recording has no such shot.
// A recording without a shot is its states, from the first to the end.
struct TExportRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t shots = 0;
    QString error;
};
TExportRange exportRange(const TReplayTimeline& timeline, std::int32_t fromShot, std::int32_t toShot);

// Draws every step of the range as the replay shows it, at the given size, and writes them as
// an animated GIF (toolkit/GifWriter.h): the flights picture by picture, a pause on each
// state. Needs a QApplication (the battlefield's font), no display.
TExportResult exportGif(const TReplayTimeline& timeline, const TExportOptions& options);

} // namespace krachberg
