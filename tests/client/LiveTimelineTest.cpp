// What a live window shows of a stream: every state, a flight only where it is not behind,
// bounded memory however long the host streams, and a recording to save.
#include "client/LiveTimeline.h"
#include "protocol/Messages.h"
#include "tests/support/RecordedGame.h"

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

// Shows everything that waits; the states shown (by their bytes) and the flight pictures.
struct TShown {
    std::vector<QByteArray> states;
    int flightFrames = 0;
};

TShown showAll(TLiveTimeline& live)
{
    TShown shown;
    for (int k = 0; k < 100000 && live.hasNext(); ++k) {
        const TReplayStep step = live.next();
        if (step.flightFrame > 0)
            ++shown.flightFrames;
        else if (live.timeline().isState(step.message))
            shown.states.push_back(live.timeline().recording().messages[static_cast<std::size_t>(step.message)].message);
    }
    return shown;
}

std::vector<QByteArray> statesOf(const TRecording& recording)
{
    std::vector<QByteArray> out;
    for (const TRecordedMessage& m : recording.messages)
        if (m.message.size() == StateMessageLength)
            out.push_back(m.message);
    return out;
}

} // namespace

// Messages as they happen: each shot flies before its state. All at once (a newcomer's
// catch-up): straight to the states, no flight at all, and the last state is the game's.
TEST(LiveTimeline, FliesEachShotAsItComesAndSkipsTheFlightsItIsBehind)
{
    const TRecording game = test::playRecordedGame(11, 2, 12);
    const TReplayTimeline whole(game);
    ASSERT_GE(whole.shots().size(), 3u);

    TLiveTimeline paced;
    TShown one;
    for (const TRecordedMessage& m : game.messages) {
        paced.append({m});
        const TShown now = showAll(paced);
        one.states.insert(one.states.end(), now.states.begin(), now.states.end());
        one.flightFrames += now.flightFrames;
    }
    int frames = 0;
    for (const TReplayShot& shot : whole.shots())
        frames += shot.flightFrames();
    EXPECT_EQ(one.states, statesOf(game));
    EXPECT_EQ(one.flightFrames, frames);

    TLiveTimeline caughtUp;
    caughtUp.append(game.messages);
    const TShown all = showAll(caughtUp);
    EXPECT_EQ(all.flightFrames, 0);
    EXPECT_EQ(all.states, statesOf(game));
}

// A stream of many games keeps a bounded timeline, shows every state still, and saves all
// it can as a recording whose times start at 0.
TEST(LiveTimeline, ALongStreamStaysBoundedAndSavesAsARecording)
{
    const TRecording game = test::playRecordedGame(12, 1, 40);
    TLiveTimeline live;
    std::vector<QByteArray> expected;
    std::size_t most = 0;
    std::uint32_t offset = 5000;
    std::int64_t sent = 0;
    std::vector<QByteArray> shownStates;
    for (int round = 0; round < 20; ++round) {
        for (const TRecordedMessage& m : game.messages) {
            live.append({{m.timeMs + offset, m.message}});
            ++sent;
            if (m.message.size() == StateMessageLength)
                expected.push_back(m.message);
            const TShown now = showAll(live);
            shownStates.insert(shownStates.end(), now.states.begin(), now.states.end());
            most = std::max(most, live.timeline().recording().messages.size());
        }
        offset += game.messages.back().timeMs + 1000;
    }
    EXPECT_EQ(shownStates, expected);
    EXPECT_LE(most, static_cast<std::size_t>(LiveKeptMessages) + 1);
    EXPECT_EQ(live.messagesSeen(), sent);

    const TRecordingRead saved = readRecording(live.recordingBytes());
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    ASSERT_EQ(saved.recording.messages.size(), static_cast<std::size_t>(sent));
    EXPECT_EQ(saved.recording.messages.front().timeMs, 0u);
    EXPECT_EQ(saved.recording.messages.back().message, game.messages.back().message);
}
