#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace krachberg {

// What an invitation link says. Each form of link is one kind; a kind added later brings the
// fields it needs and leaves the others as they are.
enum class TInvitationKind {
    // "krachberg://ADDRESS:PORT" or "ADDRESS:PORT": join the host there.
    Address,
};

struct TInvitation {
    TInvitationKind kind = TInvitationKind::Address;
    // A dotted IPv4 address, an IPv6 address (without brackets) or a host name.
    QString host;
    std::uint16_t port = 0;

    friend bool operator==(const TInvitation&, const TInvitation&) = default;
};

// The link's scheme, as the desktop hands it over.
inline constexpr const char* InvitationLinkScheme = "krachberg";
// The longest link that is read at all: the longest host name (253) in a link with its
// port, with room to spare; anything longer is refused before it is looked at.
inline constexpr qsizetype MaxInvitationLength = 300;

// Whether text is meant as a link ("krachberg:" at its start, in any case), which then must
// parse or be refused.
bool isInvitationLink(const QString& text);

// Reads "krachberg://ADDRESS:PORT" (one closing "/" allowed, as some desktops add it) or the
// plain "ADDRESS:PORT". ADDRESS is a dotted IPv4 address, an IPv6 address in brackets or a
// host name of letters, digits, '-' and '.'; PORT is 1..65535 in digits. Nothing else: no
// user, path, query, zone, blanks or other characters, nothing over MaxInvitationLength.
// Nothing when the text is not such a link; *error (when given) then holds the one German
// line that says so.
std::optional<TInvitation> parseInvitation(const QString& text, QString* error = nullptr);

// The link that parseInvitation reads back: "krachberg://203.0.113.5:28781",
// "krachberg://[2001:db8::5]:28781".
QString invitationLink(const QString& host, std::uint16_t port);

} // namespace krachberg
