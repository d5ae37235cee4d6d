#pragma once

#include <QtGlobal>

namespace krachberg {

// A peer whose machine vanished without closing its connection (power cut, sleep, cable or
// Wi-Fi gone) sends nothing ever again, and TCP on its own would wait for hours. These
// settings make the system find it out: an idle connection is probed after KeepAliveIdleS
// seconds and then every KeepAliveIntervalS seconds, and data that the peer has not
// acknowledged for UserTimeoutMs ends the connection too. Either way the connection breaks
// with a time-out error within DeadPeerLimitMs.
//
// With a user time-out set, Linux ends an idle connection at the first probe that finds the
// last word from the peer at least UserTimeoutMs old: the probes at 9, 14, ... 29 seconds end
// it at 29. The limit is as long as it may be, since a lossy link that is still alive needs
// it: TCP doubles its wait at each lost retransmission (0.2, 0.6, 1.4, ... 25.4 seconds after
// the first send), and a limit of 25 seconds cut such links just before their next try.
inline constexpr int KeepAliveIdleS = 9;
inline constexpr int KeepAliveIntervalS = 5;
inline constexpr int KeepAliveProbes = 4;
inline constexpr int UserTimeoutMs = 29000;
inline constexpr int DeadPeerLimitMs = 30000;

static_assert((KeepAliveIdleS + KeepAliveIntervalS * KeepAliveProbes) * 1000 <= UserTimeoutMs,
              "the last probe goes out before the user time-out ends the connection");
static_assert(UserTimeoutMs < DeadPeerLimitMs, "a vanished peer is found within DeadPeerLimitMs");

// Turns keep-alive on for the connected TCP socket with that descriptor and sets the
// time-outs above. False when the system refused one of them (the socket is then left with
// what it took).
bool enableKeepAlive(qintptr descriptor);

} // namespace krachberg
