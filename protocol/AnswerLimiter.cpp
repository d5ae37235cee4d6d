/*
 * Rations answers with two fixed-window counters, one per sender in a hash table and one shared by
 * all senders. allow looks at the sender's own window first, where one is known, and then asks
 * allowGlobally, which counts as it permits. A query refused by the shared budget leaves the
 * sender's entry as it was.
 */
#include "protocol/AnswerLimiter.h"

namespace krachberg {

bool TAnswerLimiter::isOver(const TWindow& window, std::int64_t nowMs, std::int64_t lengthMs)
{
    // With a start of 500 and a length of 1000, 1499 is still inside; 1500 and 499 both end the
    // window.
    return nowMs - window.startMs >= lengthMs || nowMs < window.startMs;
}

bool TAnswerLimiter::allow(const QByteArray& sender, std::int64_t nowMs)
{
    auto found = m_senders.find(sender);
    if (found == m_senders.end()) {
        if (m_senders.size() >= MaxSenders && isOver(m_lastSweep, nowMs, AnswerWindowMs))
            forgetExpired(nowMs);
        if (!allowGlobally(nowMs))
            return false;
        if (m_senders.size() < MaxSenders)
            m_senders.insert(sender, TWindow{nowMs, 1});
        return true;
    }
    TWindow& window = found.value();
    if (isOver(window, nowMs, AnswerWindowMs)) {
        if (!allowGlobally(nowMs))
            return false;
        window = TWindow{nowMs, 1};
        return true;
    }
    // The sender's limit is tested first, so that a sender over it spends nothing of the shared
    // budget.
    if (window.answers >= MaxAnswersPerWindow || !allowGlobally(nowMs))
        return false;
    ++window.answers;
    return true;
}

bool TAnswerLimiter::allowGlobally(std::int64_t nowMs)
{
    if (isOver(m_global, nowMs, GlobalWindowMs))
        m_global = TWindow{nowMs, 0};
    if (m_global.answers >= MaxAnswersPerSecond)
        return false;
    ++m_global.answers;
    return true;
}

void TAnswerLimiter::forgetExpired(std::int64_t nowMs)
{
    m_lastSweep = TWindow{nowMs, 0};
    for (auto it = m_senders.begin(); it != m_senders.end();) {
        if (isOver(it.value(), nowMs, AnswerWindowMs))
            it = m_senders.erase(it);
        else
            ++it;
    }
}

} // namespace krachberg
