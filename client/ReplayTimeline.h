#pragma once

#include "model/Spiel.h"
#include "protocol/Recording.h"

#include <cstdint>
#include <vector>

namespace krachberg {

class TSurface;

// The shell of a replayed shot flies so many steps per picture, one picture every
// FlightFrameMs: a thousand steps a second, so that the longest flights within the aiming
// ranges (about 2,100 steps) take two seconds.
inline constexpr std::int32_t FlightStepsPerFrame = 40;
inline constexpr std::int32_t FlightFrameMs = 40;

// A shot in a recording: a state after a shot, and the state it was fired on.
struct TReplayShot {
    // The state message that the shot brought, and the state message before it.
    std::int32_t message = 0;
    std::int32_t before = 0;
    TShot shot;
    // How many steps the shell flies on the state before, as the host flew it.
    std::int32_t steps = 0;
    // The pictures of its flight: the path grows by FlightStepsPerFrame steps in each.
    std::int32_t flightFrames() const { return (steps + FlightStepsPerFrame - 1) / FlightStepsPerFrame; }
    // The steps drawn in picture frame (1..flightFrames()).
    std::int32_t stepsAt(std::int32_t frame) const;
};

// One thing a replay shows, in order.
struct TReplayStep {
    std::int32_t message = 0;
    // 0: the message itself. From 1: picture flightFrame of the flight of the shot that the
    // message brought, drawn over the state before it.
    std::int32_t flightFrame = 0;

    friend bool operator==(const TReplayStep&, const TReplayStep&) = default;
};

// A recording as a replay goes through it: which messages are states, which of them a shot
// brought, and the order of the pictures. A shot is a next move or game over whose last shot
// names a slot and differs from the state before it, in the shot or in the ground (two equal
// shots in a row still dig a second crater); a turn passed on, a leave or a skip keeps the
// last shot as it was and is no shot.
class TReplayTimeline {
public:
    // The recording as readRecording lets it through (protocol/Recording.h): every message
    // "CCC:" with three digits, every state message whole.
    explicit TReplayTimeline(TRecording recording);

    const TRecording& recording() const { return m_recording; }
    std::int32_t messageCount() const { return static_cast<std::int32_t>(m_recording.messages.size()); }
    const std::vector<TReplayShot>& shots() const { return m_shots; }
    bool isState(std::int32_t message) const;
    // The shot that a message brought, or null.
    const TReplayShot* shotAt(std::int32_t message) const;
    // The first state message; -1 when the recording holds none.
    std::int32_t firstState() const;
    // The state a state message carries, drawing on nothing.
    TSpiel stateOf(std::int32_t message) const;

    // The steps from message first to message last, both included; statesOnly leaves the
    // chat lines out. The first message shows as it is, without the flight that brought it.
    std::vector<TReplayStep> steps(std::int32_t first, std::int32_t last, bool statesOnly) const;

    // A picture of the battlefield as a spectator sees it (OwnPlayer 0): a state as Draw
    // draws it, or a flight picture: the state before the shot without its own last path, and
    // the new path up to the picture's steps.
    void draw(const TReplayStep& step, TSurface& surface) const;
    void drawFlight(const TReplayShot& shot, std::int32_t frame, TSurface& surface) const;

private:
    TRecording m_recording;
    std::vector<TReplayShot> m_shots;
    // By message: its shot's index in m_shots, or -1.
    std::vector<std::int32_t> m_shotOf;
};

} // namespace krachberg
