#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace krachberg {

// A gun that waits for its player goes back only to that player. The host gives each player
// who names itself a rejoin token, random, RejoinTokenBits long, in a chat line of its own
// sent to that player alone (050: and rejoinTokenLine); our windows and computer players
// keep it and do not show it. Coming back, they send the same line as a chat message of
// theirs (III-050: and the line) before answering the welcome with their nick name; the
// host takes that message as the proof and relays nothing. A player without a token (one
// that knows only the plain messages) comes back only from the address it came from.
//
// The line begins with the host's own name, which no player can carry, and a chat line of a
// player never begins with it: nobody but the host can send it, and no chat line reads as it.
inline constexpr std::int32_t RejoinTokenBits = 64;
// The token as the line carries it: lower-case hexadecimal digits, RejoinTokenBits / 4 of them.
QByteArray rejoinTokenText(std::uint64_t token);
// The chat payload that gives, or presents, the token.
QByteArray rejoinTokenLine(std::uint64_t token);
// The token of a chat payload that is exactly such a line; none for any other payload.
std::optional<std::uint64_t> rejoinTokenOf(QByteArrayView chatPayload);

} // namespace krachberg
