/*
 * Works out once, in the constructor, which messages of a recording are shots, and then answers
 * from that index. steps lists the pictures for a range and draw paints one of them, parsing the
 * state anew from its message, so pictures can be drawn in any order. Message indices given to
 * isState, shotAt and stateOf must lie within the recording, as they are not checked.
 */
#include "client/ReplayTimeline.h"

#include "protocol/Messages.h"

#include <QByteArrayView>

#include <algorithm>
#include <string_view>

namespace krachberg {

namespace {

THostCode codeOf(const QByteArray& message)
{
    // The reader let only "CCC:" with three digits through.
    return hostHeaderAt(message).value_or(THostCode{});
}

} // namespace

std::int32_t TReplayShot::stepsAt(std::int32_t frame) const
{
    // A flight of 100 steps has 3 pictures with 40, 80 and 100 steps; the minimum keeps the last
    // from running past the end.
    return std::min(steps, frame * FlightStepsPerFrame);
}

// m_recording is declared before m_shotOf and so is already filled when its message count sizes
// the index.
TReplayTimeline::TReplayTimeline(TRecording recording)
    : m_recording(std::move(recording)), m_shotOf(m_recording.messages.size(), -1)
{
    std::int32_t before = -1;
    TSpiel previous;
    for (std::int32_t k = 0; k < messageCount(); ++k) {
        // Messages without a state leave before and previous alone, so a shot is compared with the
        // last state even when chat lies between.
        if (!isState(k))
            continue;
        const TSpiel state = stateOf(k);
        const THostCode code = codeOf(m_recording.messages[k].message);
        const bool afterShot = code == THostCode::NextMove || code == THostCode::GameOver;
        if (before >= 0 && afterShot && isSlotNumber(state.LastShot.Player) &&
            (!(state.LastShot == previous.LastShot) || state.Heights != previous.Heights)) {
            TReplayShot shot;
            shot.message = k;
            shot.before = before;
            shot.shot = state.LastShot;
            TSpiel flown = previous;
            shot.steps = flown.Fire(shot.shot).Steps;
            m_shotOf[k] = static_cast<std::int32_t>(m_shots.size());
            m_shots.push_back(shot);
        }
        before = k;
        previous = state;
    }
}

bool TReplayTimeline::isState(std::int32_t message) const
{
    return isStateCode(codeOf(m_recording.messages[message].message));
}

const TReplayShot* TReplayTimeline::shotAt(std::int32_t message) const
{
    const std::int32_t k = m_shotOf[message];
    return k < 0 ? nullptr : &m_shots[k];
}

std::int32_t TReplayTimeline::firstState() const
{
    for (std::int32_t k = 0; k < messageCount(); ++k)
        if (isState(k))
            return k;
    return -1;
}

TSpiel TReplayTimeline::stateOf(std::int32_t message) const
{
    const QByteArray& m = m_recording.messages[message].message;
    TSpiel spiel;
    // The reader let only whole state messages through: code, colon and 247 bytes.
    spiel.StateFromString(
        std::string_view(m.constData() + HostHeaderLength, static_cast<std::size_t>(m.size() - HostHeaderLength)));
    return spiel;
}

std::vector<TReplayStep> TReplayTimeline::steps(std::int32_t first, std::int32_t last, bool statesOnly) const
{
    std::vector<TReplayStep> out;
    for (std::int32_t k = std::max(first, 0); k <= last && k < messageCount(); ++k) {
        if (statesOnly && !isState(k))
            continue;
        // With first 3, a chat line at 4 and a 100-step shot at 5, statesOnly gives {3,0}, {5,1},
        // {5,2}, {5,3}, {5,0}: the flight comes before the state it leads to.
        if (const TReplayShot* shot = shotAt(k); shot != nullptr && k != first)
            for (std::int32_t frame = 1; frame <= shot->flightFrames(); ++frame)
                out.push_back({k, frame});
        out.push_back({k, 0});
    }
    return out;
}

void TReplayTimeline::draw(const TReplayStep& step, TSurface& surface) const
{
    if (step.flightFrame > 0) {
        // A flight picture needs a message with a shot, or shotAt gives null; steps makes flight
        // pictures for such messages alone.
        drawFlight(*shotAt(step.message), step.flightFrame, surface);
        return;
    }
    if (!isState(step.message))
        return;
    TSpiel state = stateOf(step.message);
    state.PaintBox = &surface;
    state.Draw(0);
}

void TReplayTimeline::drawFlight(const TReplayShot& shot, std::int32_t frame, TSurface& surface) const
{
    TSpiel before = stateOf(shot.before);
    before.PaintBox = &surface;
    // Clearing the last shot must come before Draw, and the new path after it, since the path is
    // painted over the battlefield.
    before.LastShot = MakeShot(0, 0, 0, 0);
    before.Draw(0);
    before.DrawFlightSteps(shot.shot, shot.stepsAt(frame));
}

} // namespace krachberg
