/*
 * Turns a range of a recorded game into an animated GIF. exportGif has exportRange translate shot
 * numbers, which count from 1, into message indices, asks the timeline for the pictures between
 * them, and paints them one after another into a single off-screen box whose pixels go to the
 * writer. A bad range or too many pictures ends the export before the writer is made.
 */
#include "client/ReplayExport.h"

#include "toolkit/Fonts.h"
#include "toolkit/GifWriter.h"
#include "toolkit/PaintBox.h"

#include <utility>

namespace krachberg {

namespace {

// GIF delays count in hundredths of a second: 40 ms becomes 4 and 800 ms becomes 80, while a
// duration that is no multiple of ten would lose its rest.
constexpr std::int32_t centiseconds(std::int32_t ms)
{
    return ms / 10;
}

} // namespace

TExportRange exportRange(const TReplayTimeline& timeline, std::int32_t fromShot, std::int32_t toShot)
{
    TExportRange range;
    const auto count = static_cast<std::int32_t>(timeline.shots().size());
    auto shotIndex = [&](std::int32_t number, std::int32_t& index) {
        // With no shot recorded, LastShotOfRecording gives index 0 and fails the check below like
        // a number out of range.
        index = number == LastShotOfRecording ? count : number;
        if (index >= 1 && index <= count)
            return true;
        range.error = count == 0 ? QStringLiteral("the recording holds no shot")
                                 : QStringLiteral("the recording holds %1 shots, not %2").arg(count).arg(number);
        return false;
    };
    range.first = timeline.firstState();
    range.last = timeline.messageCount() - 1;
    if (range.first < 0) {
        range.error = QStringLiteral("the recording holds no game state");
        return range;
    }
    std::int32_t from = 1;
    std::int32_t to = count;
    if (fromShot != 0) {
        if (!shotIndex(fromShot, from))
            return range;
        range.first = timeline.shots()[from - 1].before;
    }
    if (toShot != 0) {
        if (!shotIndex(toShot, to))
            return range;
        range.last = timeline.shots()[to - 1].message;
    }
    // Without shots from is 1 and to is 0, which is no wrong order, so the check needs count > 0.
    if (count > 0 && from > to) {
        range.error = QStringLiteral("shot %1 comes after shot %2").arg(from).arg(to);
        return range;
    }
    range.shots = count == 0 ? 0 : to - from + 1;
    return range;
}

TExportResult exportGif(const TReplayTimeline& timeline, const TExportOptions& options)
{
    TExportResult result;
    const TExportRange range = exportRange(timeline, options.fromShot, options.toShot);
    if (!range.error.isEmpty()) {
        result.error = range.error;
        return result;
    }
    result.shots = range.shots;
    const std::vector<TReplayStep> steps = timeline.steps(range.first, range.last, true);
    // cmp_greater compares the two by value, even if one type is signed and the other is not.
    if (std::cmp_greater(steps.size(), options.maxFrames)) {
        result.error = QStringLiteral("the export would draw %1 pictures, more than the %2 allowed (--max-frames)")
                           .arg(steps.size())
                           .arg(options.maxFrames);
        return result;
    }

    // The player window's battlefield, off the screen.
    TPaintBox box;
    box.setFont(arialFont());
    box.setBackgroundColour(clSkyBlue);
    box.resize(options.width, options.height);

    TGifWriter gif(options.out, options.width, options.height);
    for (std::size_t k = 0; k < steps.size() && gif.isOk(); ++k) {
        timeline.draw(steps[k], box);
        const QImage& image = box.image();
        const std::int32_t delayMs = steps[k].flightFrame > 0 ? FlightFrameMs
                                     : k + 1 == steps.size() ? ExportLastPauseMs
                                                             : ExportStatePauseMs;
        // bytesPerLine counts bytes and a pixel takes four, so the division gives the row length
        // in pixels, padding included.
        gif.addFrame(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                     static_cast<int>(image.bytesPerLine() / 4), centiseconds(delayMs));
    }
    gif.close();
    result.error = gif.error();
    result.frames = gif.frames();
    return result;
}

} // namespace krachberg
