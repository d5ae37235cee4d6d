#pragma once

#include <QtGlobal>

namespace krachberg {

// A peer whose machine vanished without closing its connection (power cut, sleep, cable or
// Wi-Fi gone) sends nothing ever again, and TCP on its own would wait for hours. These
// settings make the system find it out: an idle connection is probed after KeepAliveIdleS
// seconds and then every KeepAliveIntervalS seconds, and data that the peer has not
// acknowledged for UserTimeoutMs ends the connection too. Either way the connection breaks
// with a time-out error within DeadPeerLimitMs.
inline constexpr int KeepAliveIdleS = 10;
inline constexpr int KeepAliveIntervalS = 5;
inline constexpr int KeepAliveProbes = 3;
inline constexpr int UserTimeoutMs = 25000;
inline constexpr int DeadPeerLimitMs = 30000;

static_assert((KeepAliveIdleS + KeepAliveIntervalS * KeepAliveProbes) * 1000 <= UserTimeoutMs);
static_assert(UserTimeoutMs < DeadPeerLimitMs);

// Turns keep-alive on for the connected TCP socket with that descriptor and sets the
// time-outs above. False when the system refused one of them (the socket is then left with
// what it took).
bool enableKeepAlive(qintptr descriptor);

} // namespace krachberg
