#include "protocol/Invitation.h"

#include <arpa/inet.h>

namespace krachberg {

namespace {

// The longest host name and one label of it, as DNS allows.
constexpr qsizetype MaxHostNameLength = 253;
constexpr qsizetype MaxLabelLength = 63;

QString invalidText()
{
    return QStringLiteral("Die Einladung ist ungültig: erwartet wird krachberg://ADRESSE:PORT oder ADRESSE:PORT.");
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// 1..65535 in at most five digits, without sign or blanks.
std::optional<std::uint16_t> portOf(const QString& text)
{
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    std::uint32_t port = 0;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        port = port * 10 + static_cast<std::uint32_t>(c.unicode() - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

// A host name: labels of letters, digits and '-' (not at a label's ends), joined by '.'.
// Its last label starts with a letter, as every top-level domain does: otherwise the resolver
// would read "0x7f.1" or "127.1" as an address in the short forms of inet_aton. A name of
// digits and dots is a dotted IPv4 address of four parts or nothing.
bool isHostName(const QString& text)
{
    if (text.isEmpty() || text.size() > MaxHostNameLength)
        return false;
    bool onlyDigitsAndDots = true;
    qsizetype labelLength = 0;
    QChar lastLabelStart;
    QChar previous;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (labelLength == 0 || previous == QLatin1Char('-'))
                return false;
            labelLength = 0;
        } else if (isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('-')) {
            if (labelLength == 0) {
                if (c == QLatin1Char('-'))
                    return false;
                lastLabelStart = c;
            }
            if (++labelLength > MaxLabelLength)
                return false;
            if (!isAsciiDigit(c))
                onlyDigitsAndDots = false;
        } else {
            return false;
        }
        previous = c;
    }
    if (labelLength == 0 || previous == QLatin1Char('-'))
        return false;
    if (!onlyDigitsAndDots)
        return isAsciiLetter(lastLabelStart);
    // inet_pton takes exactly four decimal parts 0..255, no shortened or octal forms.
    in_addr v4{};
    return ::inet_pton(AF_INET, text.toLatin1().constData(), &v4) == 1;
}

// "[IPv6]:PORT" or "HOST:PORT", the part after the scheme or the whole plain form.
std::optional<TInvitation> parseAddress(const QString& text)
{
    TInvitation invitation;
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || text.mid(close + 1, 1) != QLatin1String(":"))
            return std::nullopt;
        const QString inner = text.mid(1, close - 1);
        // Hex digits, ':' and the dots of an embedded IPv4 address; no zone ("%eth0"), which
        // names an interface of the sender's machine and means nothing on the receiver's.
        for (const QChar c : inner)
            if (!(isAsciiDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')) ||
                  c == QLatin1Char(':') || c == QLatin1Char('.')))
                return std::nullopt;
        in6_addr v6{};
        if (::inet_pton(AF_INET6, inner.toLatin1().constData(), &v6) != 1)
            return std::nullopt;
        invitation.host = inner;
        portText = text.mid(close + 2);
    } else {
        if (text.count(QLatin1Char(':')) != 1)
            return std::nullopt;
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        invitation.host = text.left(colon);
        if (!isHostName(invitation.host))
            return std::nullopt;
        portText = text.mid(colon + 1);
    }
    const std::optional<std::uint16_t> port = portOf(portText);
    if (!port)
        return std::nullopt;
    invitation.port = *port;
    return invitation;
}

} // namespace

bool isInvitationLink(const QString& text)
{
    return text.startsWith(QLatin1String(InvitationLinkScheme) + QLatin1Char(':'), Qt::CaseInsensitive);
}

std::optional<TInvitation> parseInvitation(const QString& text, QString* error)
{
    auto refuse = [error]() -> std::optional<TInvitation> {
        if (error != nullptr)
            *error = invalidText();
        return std::nullopt;
    };
    if (text.size() > MaxInvitationLength)
        return refuse();
    QString rest = text;
    if (isInvitationLink(text)) {
        const QString prefix = QLatin1String(InvitationLinkScheme) + QLatin1String("://");
        if (!text.startsWith(prefix, Qt::CaseInsensitive))
            return refuse();
        rest = text.mid(prefix.size());
        if (rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
    }
    std::optional<TInvitation> invitation = parseAddress(rest);
    if (!invitation)
        return refuse();
    return invitation;
}

QString invitationLink(const QString& host, std::uint16_t port)
{
    const QString where = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1://%2:%3").arg(QLatin1String(InvitationLinkScheme), where).arg(port);
}

} // namespace krachberg
