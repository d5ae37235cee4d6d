#pragma once

#include <QtGlobal>

namespace krachberg {

// The bytes written to the connected TCP socket with that descriptor that the peer's TCP has
// not acknowledged yet (the system's send queue: sent but unacknowledged, and not yet sent).
// 0 once everything written has arrived at the peer's machine; -1 when the system cannot
// tell (no such socket, not TCP).
//
// A peer that has not acknowledged what it was sent is not silent: its packets may still be
// on their way or being sent again. Only TCP itself knows when to give up on it (the user
// time-out of toolkit/KeepAlive.h).
qint64 unacknowledgedBytes(qintptr descriptor);

} // namespace krachberg
