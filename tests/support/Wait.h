#pragma once

#include <QTest>

#include <functional>

namespace krachberg {

// How long a test waits for something that a working program does at once (a loopback round
// trip, a queued event). Generous, so that a loaded machine does not fail a test; a test that
// passes returns long before it.
inline constexpr int DefaultWaitMs = 10000;

// Runs the event loop until condition holds or timeoutMs have passed; true when it held.
// Every test that waits for something waits through this.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = DefaultWaitMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace krachberg
