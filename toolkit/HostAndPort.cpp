/*
 * Splits typed text into host and port, and joins them again. The number of colours decides
 * nothing but the form: brackets first, then exactly one colon, then a bare host.
 */
#include "toolkit/HostAndPort.h"

namespace krachberg {

namespace {

std::optional<std::uint16_t> portOf(const QString& text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    // toUInt takes a leading "+" and blanks; a port is digits only.
    for (const QChar c : text)
        if (!c.isDigit())
            ok = false;
    // An empty text or a number too large for uint has already made ok false, so "host:" is
    // refused rather than given the default port.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

} // namespace

std::optional<THostAndPort> parseHostAndPort(const QString& text, std::uint16_t defaultPort)
{
    const QString t = text.trimmed();
    THostAndPort result{QString(), defaultPort};
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        // For "[::1]:5000" close is 4, so the host is the 3 characters "::1" and rest is ":5000".
        result.host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            const std::optional<std::uint16_t> port = portOf(rest.mid(1));
            if (!port)
                return std::nullopt;
            result.port = *port;
        }
    } else if (t.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = t.indexOf(QLatin1Char(':'));
        result.host = t.left(colon);
        const std::optional<std::uint16_t> port = portOf(t.mid(colon + 1));
        if (!port)
            return std::nullopt;
        result.port = *port;
    } else {
        // No colon: an IPv4 address or a name. Two or more: an IPv6 address without a port.
        result.host = t;
    }
    // Catches "", "[]" and ":5000" alike.
    if (result.host.isEmpty())
        return std::nullopt;
    return result;
}

QString joinHostAndPort(const QString& host, std::uint16_t port)
{
    // Brackets keep the colons of an IPv6 address apart from the one before the port.
    if (host.contains(QLatin1Char(':')))
        return QStringLiteral("[%1]:%2").arg(host).arg(port);
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

} // namespace krachberg
