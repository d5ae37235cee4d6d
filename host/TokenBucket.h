#pragma once

#include "host/Limits.h"

#include <cstdint>

namespace krachberg {

// What a rate-limited message comes to.
enum class TRateVerdict {
    // Within the rate: handle it.
    Pass,
    // Over the rate: drop it without a reply.
    Drop,
    // Far over the rate for FarOverSecondsToClose seconds in a row: close the connection.
    Close,
};

// One kind of message of one connection, held to a rate: a token bucket of rate.burst
// tokens refilled at rate.perSecond, and a count of the messages of each whole second since
// the first message, to tell a connection that stays far over the rate. Time comes in as
// milliseconds on a clock that never goes back; the bucket reads no clock of its own.
class TTokenBucket {
public:
    explicit TTokenBucket(TRate rate);

    // One message at nowMs. A time earlier than the last one counts as the last one.
    TRateVerdict take(std::int64_t nowMs);
    // The bucket alone, for what is never closed: true when a token was there and is taken.
    bool tryTake(std::int64_t nowMs);

    // Tokens now, in thousandths, after the refill up to nowMs; for tests.
    std::int64_t milliTokens(std::int64_t nowMs) const;

private:
    void refill(std::int64_t nowMs);
    // Moves the second windows on to the one that holds nowMs.
    void advanceWindow(std::int64_t nowMs);

    TRate m_rate;
    // In thousandths of a token, so that a refill of a few milliseconds is not lost.
    std::int64_t m_milliTokens = 0;
    std::int64_t m_lastMs = 0;
    bool m_started = false;
    // The second window that runs: its start and how many messages came in it.
    std::int64_t m_windowStartMs = 0;
    std::int32_t m_windowCount = 0;
    // Whole seconds in a row, up to the running one, in which the messages were far over.
    std::int32_t m_farOverSeconds = 0;
};

} // namespace krachberg
