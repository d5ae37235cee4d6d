#include "client/LiveTimeline.h"

#include <algorithm>

namespace krachberg {

void TLiveTimeline::append(std::vector<TRecordedMessage> messages)
{
    if (messages.empty())
        return;
    m_seen += static_cast<std::int64_t>(messages.size());
    for (const TRecordedMessage& m : messages) {
        if (m_savedFull)
            break;
        if (!m_haveFirstTime) {
            m_firstTime = m.timeMs;
            m_haveFirstTime = true;
        }
        const QByteArray entry = recordEntry(m.timeMs - std::min(m.timeMs, m_firstTime), m.message);
        if (m_saved.size() + entry.size() > MaxRecordingBytes)
            m_savedFull = true;
        else
            m_saved += entry;
    }
    std::vector<TRecordedMessage> all = m_timeline.recording().messages;
    all.insert(all.end(), std::make_move_iterator(messages.begin()), std::make_move_iterator(messages.end()));
    keep(all);
    if (m_caughtUpTo < 0)
        m_caughtUpTo = m_timeline.messageCount();
}

// Rebuilds the timeline on the messages, less those before the last state shown once there
// are more than LiveKeptMessages, and finds the place of the last step shown in it again.
void TLiveTimeline::keep(std::vector<TRecordedMessage>& messages)
{
    std::int32_t drop = 0;
    const bool shown = m_next > 0;
    const TReplayStep last = shown ? m_steps[m_next - 1] : TReplayStep{};
    if (shown && static_cast<std::int32_t>(messages.size()) > LiveKeptMessages) {
        // Only a state shown whole is a place to start again from, not one whose flight is
        // under way.
        for (std::int32_t k = last.flightFrame > 0 ? last.message - 1 : last.message; k > 0; --k) {
            if (m_timeline.isState(k)) {
                drop = k;
                break;
            }
        }
    }
    messages.erase(messages.begin(), messages.begin() + drop);
    m_caughtUpTo = std::max(-1, m_caughtUpTo < 0 ? -1 : m_caughtUpTo - drop);
    TRecording recording;
    recording.messages = std::move(messages);
    m_timeline = TReplayTimeline(std::move(recording));
    m_steps = m_timeline.steps(0, m_timeline.messageCount() - 1, false);
    if (!shown) {
        m_next = 0;
        return;
    }
    const TReplayStep again{last.message - drop, last.flightFrame};
    const auto at = std::find(m_steps.begin(), m_steps.end(), again);
    m_next = at == m_steps.end() ? 0 : static_cast<std::size_t>(at - m_steps.begin()) + 1;
}

bool TLiveTimeline::laterStateAfter(std::int32_t message) const
{
    for (std::int32_t k = message + 1; k < m_timeline.messageCount(); ++k)
        if (m_timeline.isState(k))
            return true;
    return false;
}

TReplayStep TLiveTimeline::next()
{
    TReplayStep step = m_steps[m_next];
    if (step.flightFrame > 0 && (step.message < m_caughtUpTo || laterStateAfter(step.message))) {
        // Behind the game: the state the shot brought shows at once, with its whole path.
        while (m_steps[m_next].flightFrame > 0)
            ++m_next;
        step = m_steps[m_next];
    }
    ++m_next;
    return step;
}

std::int32_t TLiveTimeline::waitAfter(const TReplayStep& step)
{
    return step.flightFrame > 0 ? FlightFrameMs : 0;
}

} // namespace krachberg
