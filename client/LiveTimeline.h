#pragma once

#include "client/ReplayTimeline.h"
#include "protocol/Recording.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krachberg {

// The live window keeps so many messages of a stream and lets older ones go, from the last
// state it showed on: a host that runs for days streams without end.
inline constexpr std::int32_t LiveKeptMessages = 500;

// A game as a spectator follows it live: the messages of a host's stream as they come, and
// what to show next. Each message shows as soon as it is there; a shot's flight is drawn
// step by step over the state it was fired on, unless the shot came in the first piece (a
// newcomer's catch-up) or a later state has come meanwhile (a spectator that fell behind):
// then the window goes straight to the states, so that it never lags the game. It also keeps what came as a recording to save,
// its times counted from the first message, up to MaxRecordingBytes.
class TLiveTimeline {
public:
    void append(std::vector<TRecordedMessage> messages);

    const TReplayTimeline& timeline() const { return m_timeline; }
    // A step waits to be shown.
    bool hasNext() const { return m_next < m_steps.size(); }
    // The step to show now; hasNext() must hold.
    TReplayStep next();
    // How long after showing the step the next one comes.
    static std::int32_t waitAfter(const TReplayStep& step);

    // What came so far, as a recording file holds it.
    const QByteArray& recordingBytes() const { return m_saved; }
    // The recording to save stopped at MaxRecordingBytes.
    bool recordingFull() const { return m_savedFull; }
    // Every message that came, also those let go.
    std::int64_t messagesSeen() const { return m_seen; }

private:
    bool laterStateAfter(std::int32_t message) const;
    void keep(std::vector<TRecordedMessage>& messages);

    TReplayTimeline m_timeline{TRecording{}};
    std::vector<TReplayStep> m_steps;
    std::size_t m_next = 0;
    // The messages before this came with the first piece, a newcomer's catch-up: no flight
    // of theirs is drawn.
    std::int32_t m_caughtUpTo = -1;
    QByteArray m_saved = recordingHeader();
    bool m_savedFull = false;
    bool m_haveFirstTime = false;
    std::uint32_t m_firstTime = 0;
    std::int64_t m_seen = 0;
};

} // namespace krachberg
