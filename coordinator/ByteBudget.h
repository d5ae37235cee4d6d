#pragma once

#include <cstdint>

namespace krachberg {

// Bytes a second with a burst, for one direction of a relay pair: a token bucket in bytes
// whose time comes in as milliseconds on a clock that never goes back.
class TByteBudget {
public:
    TByteBudget(std::int64_t bytesPerSecond, std::int64_t burstBytes);

    // What may pass at nowMs (the bucket refilled up to then).
    std::int64_t available(std::int64_t nowMs);
    void spend(std::int64_t bytes) { m_milliBytes -= bytes * 1000; }
    // How long from nowMs until `bytes` (at most the burst) may pass; 0 when they may now.
    std::int64_t waitMsFor(std::int64_t bytes, std::int64_t nowMs);

private:
    std::int64_t m_perSecond;
    std::int64_t m_burst;
    // In thousandths of a byte, so that a refill of a millisecond is not lost.
    std::int64_t m_milliBytes;
    std::int64_t m_lastMs = 0;
    bool m_started = false;
};

} // namespace krachberg
