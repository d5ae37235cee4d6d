// The recording reader: any bytes give a recording or one line of error, never a fault; what
// it lets through is what a host sends to all, reads back the same when written again, and
// replays: every state, shot and flight picture is drawn. The same bytes as a spectator's
// stream, cut into pieces, give the same messages, and a live window goes through them.
#include "fuzz/FuzzCheck.h"

#include "client/LiveTimeline.h"
#include "client/ReplayTimeline.h"
#include "model/Surface.h"
#include "model/ViewSize.h"
#include "protocol/Recording.h"
#include "protocol/RecordingStream.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace krachberg;

namespace {

// A view that only checks that every drawing stays in its bounds' arithmetic.
class TCountingSurface : public TSurface {
public:
    int Width() const override { return ViewWidth; }
    int Height() const override { return ViewHeight; }
    void setPixel(int, int, TColor) override { ++pixels; }
    void clear() override {}
    void setFillColour(TColor) override {}
    void setFontColour(TColor) override {}
    void fillRect(int, int, int, int) override {}
    void frameRect(int, int, int, int, TColor) override {}
    void textOut(int, int, const std::string& text) override { FUZZ_CHECK(!text.empty()); }
    int textWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
    int textHeight(const std::string&) override { return 13; }
    std::size_t pixels = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TRecordingRead read = readRecording(bytes);

    // The stream in pieces of a size the input's length picks.
    const qsizetype piece = static_cast<qsizetype>(size % 61) + 1;
    TRecordingStream stream;
    std::vector<TRecordedMessage> streamed;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        for (TRecordedMessage& m : stream.feed(bytes.sliced(at, std::min(piece, bytes.size() - at))))
            streamed.push_back(std::move(m));
        FUZZ_CHECK(stream.pending() <= 8 + static_cast<qsizetype>(MaxRecordedMessageBytes));
    }
    FUZZ_CHECK(!stream.error().contains(QLatin1Char('\n')));
    if (read.error.isEmpty()) {
        FUZZ_CHECK(stream.error().isEmpty());
        FUZZ_CHECK(streamed == read.recording.messages);
    }
    TLiveTimeline live;
    for (const TRecordedMessage& m : streamed) {
        live.append({m});
        for (int k = 0; k < 10000 && live.hasNext(); ++k)
            (void)live.next();
    }
    FUZZ_CHECK(readRecording(live.recordingBytes()).error.isEmpty());

    if (!read.error.isEmpty()) {
        FUZZ_CHECK(!read.error.contains(QLatin1Char('\n')));
        FUZZ_CHECK(read.recording.messages.empty());
        return 0;
    }
    QByteArray again = recordingHeader();
    for (const TRecordedMessage& m : read.recording.messages) {
        FUZZ_CHECK(isRecordableMessage(m.message));
        again += recordEntry(m.timeMs, m.message);
    }
    // What was read is the file up to its last whole record.
    FUZZ_CHECK(bytes.startsWith(again));
    FUZZ_CHECK(read.recording.cut == (again.size() != bytes.size()));

    const TReplayTimeline timeline(read.recording);
    TCountingSurface surface;
    for (const TReplayStep& step : timeline.steps(0, timeline.messageCount() - 1, false))
        timeline.draw(step, surface);
    return 0;
}
