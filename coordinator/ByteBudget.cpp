/*
 * Limits a byte flow by refilling a balance from the time passed at each query, up to the burst.
 * Spending may push the balance below zero, which later refills pay back first.
 */
#include "coordinator/ByteBudget.h"

#include <algorithm>

namespace krachberg {

TByteBudget::TByteBudget(std::int64_t bytesPerSecond, std::int64_t burstBytes)
    : m_perSecond(bytesPerSecond), m_burst(burstBytes), m_milliBytes(burstBytes * 1000)
{
}

std::int64_t TByteBudget::available(std::int64_t nowMs)
{
    if (!m_started) {
        m_started = true;
        m_lastMs = nowMs;
    }
    if (nowMs > m_lastMs) {
        // bytes/s over ms: milli-bytes are bytes/s times ms.
        m_milliBytes = std::min(m_burst * 1000, m_milliBytes + (nowMs - m_lastMs) * m_perSecond);
        m_lastMs = nowMs;
    }
    return std::max<std::int64_t>(0, m_milliBytes / 1000);
}

std::int64_t TByteBudget::waitMsFor(std::int64_t bytes, std::int64_t nowMs)
{
    const std::int64_t want = std::min(bytes, m_burst) * 1000;
    available(nowMs);
    if (m_milliBytes >= want)
        return 0;
    // Rounds up: 1000 thousandths wanted from an empty bucket at 300 bytes a second take 4 ms, as
    // 3 ms bring 900.
    return (want - m_milliBytes + m_perSecond - 1) / m_perSecond;
}

} // namespace krachberg
