#pragma once

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>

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

// Runs the event loop until everything queued on it before this call has run (an error report,
// a queued signal, a socket notification already waiting); true when it has. A test that
// shows that something did not happen waits for this, never for a while.
inline bool waitForQueuedEvents(int timeoutMs = DefaultWaitMs)
{
    const auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return waitUntil([reached] { return *reached; }, timeoutMs);
}

} // namespace krachberg
