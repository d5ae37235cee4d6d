#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace krachberg {

// Where a player joins: a dotted IPv4 address, an IPv6 address or a host name, and the port.
struct THostAndPort {
    QString host;
    std::uint16_t port = 0;

    friend bool operator==(const THostAndPort&, const THostAndPort&) = default;
};

// What users type into "Server:" and give --bot: "192.168.1.20", "localhost", "::1",
// "fe80::1%eth0", each optionally with ":PORT", an IPv6 address then in brackets
// ("[::1]:5000"; "[::1]" alone works too). Without a port, defaultPort. Blanks around the
// text do not count. Nothing for an empty host, a port that is not 1..65535, or brackets that
// do not close.
std::optional<THostAndPort> parseHostAndPort(const QString& text, std::uint16_t defaultPort);

// The text that parseHostAndPort reads back as host and port: "192.168.1.20:5000",
// "[fe80::1%eth0]:5000".
QString joinHostAndPort(const QString& host, std::uint16_t port);

} // namespace krachberg
