#pragma once

#include "protocol/CoordinatorPort.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace krachberg {

// An invitation code: 40 random bits that a coordinator gives a host for as long as it runs,
// written as eight symbols in two groups of four, "K7M2-QX9P". Each symbol carries five bits,
// the first symbol the highest ones. The alphabet has no letters that read like another
// symbol: no I and L (they read as 1), no O (it reads as 0), no U (a V to some).
inline constexpr int InvitationCodeBits = 40;
inline constexpr int InvitationCodeSymbols = 8;
inline constexpr char InvitationCodeAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(sizeof(InvitationCodeAlphabet) - 1 == 32, "five bits a symbol");
static_assert(InvitationCodeSymbols * 5 == InvitationCodeBits, "every symbol a full five bits");

using TInvitationCode = std::uint64_t;

// The code's grouped form, "K7M2-QX9P"; only the low 40 bits count.
QString formatInvitationCode(TInvitationCode code);
// What a person types: the eight symbols with or without the dash, in either case, blanks
// around them, and the look-alikes read as what they look like (O as 0, I and L as 1).
// Nothing for anything else.
std::optional<TInvitationCode> parseInvitationCode(const QString& text);

// Where a code is looked up and which code: "krachberg://K7M2-QX9P@coord.example:28781", or
// a bare "K7M2-QX9P", whose coordinator is the one the player has set.
struct TCodeInvitation {
    TInvitationCode code = 0;
    // Empty for a bare code.
    QString coordinatorHost;
    std::uint16_t coordinatorPort = DefaultCoordinatorPort;

    friend bool operator==(const TCodeInvitation&, const TCodeInvitation&) = default;
};

inline constexpr char InvitationScheme[] = "krachberg://";

// The link "krachberg://CODE@HOST[:PORT]" (HOST an IPv6 address in brackets) or a bare code
// with its dash (without it, "DEADBEEF" could be a host's name);
// nothing for a text that is neither, a link without a host, or a port outside 1..65535.
std::optional<TCodeInvitation> parseCodeInvitation(const QString& text);
// The link of a code at a coordinator ("HOST" or "HOST:PORT"; the port is left out where it
// is the default one).
QString codeInvitationLink(TInvitationCode code, const QString& coordinatorHost, std::uint16_t coordinatorPort);

} // namespace krachberg
