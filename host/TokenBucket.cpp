#include "host/TokenBucket.h"

#include <algorithm>
#include <cassert>

namespace krachberg {

namespace {

constexpr std::int64_t MsPerSecond = 1000;
constexpr std::int64_t MilliPerToken = 1000;

} // namespace

TTokenBucket::TTokenBucket(TRate rate)
    : m_rate(rate), m_milliTokens(static_cast<std::int64_t>(rate.burst) * MilliPerToken)
{
    assert(rate.perSecond > 0 && rate.burst > 0 && "a rate lets some messages through");
}

std::int64_t TTokenBucket::milliTokens(std::int64_t nowMs) const
{
    TTokenBucket copy = *this;
    copy.refill(nowMs);
    return copy.m_milliTokens;
}

void TTokenBucket::refill(std::int64_t nowMs)
{
    if (!m_started) {
        m_started = true;
        m_lastMs = nowMs;
        m_windowStartMs = nowMs;
        return;
    }
    if (nowMs <= m_lastMs)
        return;
    const std::int64_t full = static_cast<std::int64_t>(m_rate.burst) * MilliPerToken;
    // A bucket left alone for long is simply full; the product cannot overflow then.
    const std::int64_t elapsed = std::min(nowMs - m_lastMs, full);
    // perSecond tokens a second are perSecond thousandths of a token a millisecond.
    m_milliTokens = std::min(full, m_milliTokens + elapsed * m_rate.perSecond);
    m_lastMs = nowMs;
}

void TTokenBucket::advanceWindow(std::int64_t nowMs)
{
    if (nowMs < m_windowStartMs + MsPerSecond)
        return;
    const std::int64_t farOver = static_cast<std::int64_t>(m_rate.perSecond) * FarOverRateFactor;
    const bool lastWasFarOver = m_windowCount > farOver;
    const std::int64_t passed = (nowMs - m_windowStartMs) / MsPerSecond;
    // A second with no message at all in between breaks the row.
    m_farOverSeconds = lastWasFarOver && passed == 1 ? m_farOverSeconds : 0;
    m_windowStartMs += passed * MsPerSecond;
    m_windowCount = 0;
}

TRateVerdict TTokenBucket::take(std::int64_t nowMs)
{
    refill(nowMs);
    nowMs = std::max(nowMs, m_lastMs);
    advanceWindow(nowMs);
    ++m_windowCount;
    const std::int64_t farOver = static_cast<std::int64_t>(m_rate.perSecond) * FarOverRateFactor;
    // The running second counts once it is far over.
    if (m_windowCount == farOver + 1)
        ++m_farOverSeconds;
    if (m_farOverSeconds >= FarOverSecondsToClose)
        return TRateVerdict::Close;
    return tryTake(nowMs) ? TRateVerdict::Pass : TRateVerdict::Drop;
}

bool TTokenBucket::tryTake(std::int64_t nowMs)
{
    refill(nowMs);
    if (m_milliTokens < MilliPerToken)
        return false;
    m_milliTokens -= MilliPerToken;
    return true;
}

} // namespace krachberg
