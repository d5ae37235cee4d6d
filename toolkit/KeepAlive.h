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
// A bad link is no dead one. With a user time-out set, Linux ends an idle connection at the
// first probe that finds the last word from the peer at least UserTimeoutMs old; at 30 %
// loss a probe and its answer both get through only about every other time, so the probes
// come often (5, 7, ... 27 seconds: twelve chances, where four would fail together one time
// in fifteen). The game's connections are thin streams (a message or two in flight), for
// which Linux can keep its first retransmissions at a steady pace instead of doubling the
// wait each time (TCP_THIN_LINEAR_TIMEOUTS): a lost message is sent again about a dozen
// times within the user time-out rather than seven. The limit is as long as it may be, since
// the doubling still comes after those first tries.
inline constexpr int KeepAliveIdleS = 5;
inline constexpr int KeepAliveIntervalS = 2;
inline constexpr int KeepAliveProbes = 12;
inline constexpr int UserTimeoutMs = 29000;
inline constexpr int DeadPeerLimitMs = 30000;

static_assert((KeepAliveIdleS + KeepAliveIntervalS * KeepAliveProbes) * 1000 <= UserTimeoutMs,
              "the last probe goes out before the user time-out ends the connection");
static_assert(UserTimeoutMs < DeadPeerLimitMs, "a vanished peer is found within DeadPeerLimitMs");

// Turns keep-alive on for the connected TCP socket with that descriptor and sets the
// time-outs above, and marks it a thin stream where the system knows that. False when the
// system refused one of the keep-alive settings (the socket is then left with what it took);
// a system without thin streams is no failure.
bool enableKeepAlive(qintptr descriptor);

} // namespace krachberg
