#pragma once

#include "protocol/Coordination.h"

#include <cstdint>

namespace krachberg {

// What the coordinator gives strangers, in one place. Everybody may reach a coordinator on
// the internet, so every kind of thing it keeps for a peer has a bound here; together they
// hold it within CoordinatorMemoryBudgetBytes (see the static_assert at the end).

// A connection that has not said what it is within this is closed: a person's program says
// it at once, a holder of descriptors says nothing.
inline constexpr std::int64_t FirstLineMs = 10000;
// How long the coordinator waits for the game port of a host that registered to answer;
// a host that answers at all does so within a round trip.
inline constexpr std::int64_t ConnectBackTimeoutMs = 3000;
// A released code (its host's connection broke) can be claimed back with its key for this
// long; after that it may be given to another host.
inline constexpr std::int64_t CodeKeepMs = 10 * 60 * 1000;

// Heartbeats of one host: one every HeartbeatIntervalMs, and one soon after each change of its
// game (a lobby sends one when a player comes or goes); a burst of BeatBurst, then one each
// BeatRefillMs. A host that sends faster is closed.
inline constexpr std::int32_t BeatBurst = 10;
inline constexpr std::int64_t BeatRefillMs = 1000;

// Registrations from one address: a home has one or two hosts, a provider's shared address
// (CGNAT) some dozens of homes.
inline constexpr std::int32_t MaxHostsPerAddress = 64;
// Lookups (JOIN and LIST) from one address: a burst of LookupBurst, then one every
// LookupRefillMs. A person joins a few times an hour; someone walking the 2^40 codes at this
// rate finds one host of 10,000 in about 3,500 years.
inline constexpr std::int32_t LookupBurst = 20;
inline constexpr std::int64_t LookupRefillMs = 2000;
// Relay pairs that one address may have open or waiting (as joiner or as host): a host has at
// most nine players on the relay, a CGNAT address some homes more.
inline constexpr std::int32_t MaxRelayPairsPerAddress = 64;
// Connections of one address that have not yet become a host or a relay side: enough for a
// few lookups at once, too few to hold the coordinator's descriptors.
inline constexpr std::int32_t MaxPendingPerAddress = 16;
// Bytes a second that one relay pair carries each way, with a burst of RelayBurstBytes. A
// game sends a 251-byte state per shot to each player, some hundred bytes a second at most;
// this is a hundred times that, and still bounds what one pair can make the relay copy.
inline constexpr std::int64_t RelayBytesPerSecond = 32 * 1024;
inline constexpr std::int64_t RelayBurstBytes = 64 * 1024;
// What the relay holds of one direction of a pair before it stops reading from the sender:
// TCP then holds the sender back.
inline constexpr std::int64_t RelayBufferBytes = 16 * 1024;
// A relay pair on which nothing has passed for this long is closed. A game waits for a turn
// at most a day by its own clock, but an idle evening's table is left open for hours, not
// days; the host sends a state at each game's start anyway.
inline constexpr std::int64_t RelayIdleMs = 2 * 60 * 60 * 1000;

// A list of public games holds at most this many, chosen at random, so that one list request
// costs a bounded answer; a lobby shows far fewer at a time.
inline constexpr std::int32_t MaxListedGames = 500;

// What the whole coordinator may hold. Each registered host costs its record, a socket and
// its buffers (about 4 KiB with the kernel's share of a quiet connection); each relay pair
// two sockets and up to RelayBufferBytes in each direction.
inline constexpr std::int32_t MaxHosts = 40000;
inline constexpr std::int32_t MaxRelayPairs = 4000;
inline constexpr std::int32_t MaxTickets = 8000;
inline constexpr std::int32_t MaxPending = 4000;
inline constexpr std::int64_t BytesPerHost = 4 * 1024;
inline constexpr std::int64_t BytesPerRelayPair = 2 * 4 * 1024 + 2 * RelayBufferBytes;
inline constexpr std::int64_t CoordinatorMemoryBudgetBytes = 512LL * 1024 * 1024;
static_assert(MaxHosts * BytesPerHost + MaxRelayPairs * BytesPerRelayPair + (MaxTickets + MaxPending) * 4 * 1024 <=
                  CoordinatorMemoryBudgetBytes,
              "the limits hold the coordinator within its memory budget");

} // namespace krachberg
