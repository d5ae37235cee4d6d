#pragma once

#include "client/ExportLimits.h"
#include "model/ViewSize.h"

#include <QString>

#include <cstdint>

namespace krachberg {

// What a recorded game is exported as: the picture's file, its size (the player window's
// view unless told) and the shots it shows.
struct TExportOptions {
    QString out;
    std::int32_t width = ViewWidth;
    std::int32_t height = ViewHeight;
    // Shot numbers from 1, LastShotOfRecording for the last; 0: from the start, to the end.
    std::int32_t fromShot = 0;
    std::int32_t toShot = 0;
    // The most pictures the export may draw; over it the export is an error and writes nothing.
    std::int32_t maxFrames = DefaultMaxExportFrames;
};

inline constexpr std::int32_t LastShotOfRecording = -1;

} // namespace krachberg
