/*
 * Counts the answers given to each sender in a hash table of time windows, where a sender's entry
 * is opened by its first query and overwritten once its window has run out.
 */
#include "protocol/AnswerLimiter.h"

namespace krachberg {

bool TAnswerLimiter::allow(const QByteArray& sender, std::int64_t nowMs)
{
    auto found = m_senders.find(sender);
    if (found == m_senders.end()) {
        // Expired entries are swept out only when a new sender meets a full table, so other calls
        // cost just a lookup.
        if (m_senders.size() >= MaxSenders)
            forgetExpired(nowMs);
        if (m_senders.size() >= MaxSenders)
            return false;
        m_senders.insert(sender, TWindow{nowMs, 1});
        return true;
    }
    TWindow& window = found.value();
    // A clock that went back starts a new window rather than one that never ends.
    if (nowMs - window.startMs >= AnswerWindowMs || nowMs < window.startMs) {
        window = TWindow{nowMs, 1};
        return true;
    }
    if (window.answers >= MaxAnswersPerWindow)
        return false;
    ++window.answers;
    return true;
}

void TAnswerLimiter::forgetExpired(std::int64_t nowMs)
{
    // erase returns the entry after the removed one, so the iterator advances itself only past
    // kept entries.
    for (auto it = m_senders.begin(); it != m_senders.end();) {
        if (nowMs - it.value().startMs >= AnswerWindowMs || nowMs < it.value().startMs)
            it = m_senders.erase(it);
        else
            ++it;
    }
}

} // namespace krachberg
