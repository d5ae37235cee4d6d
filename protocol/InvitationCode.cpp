/*
 * Turns a 40-bit invitation code into text that a player can type or click, and such text back
 * into the code and the coordinator to ask. A link is split at its "@": parseInvitationCode reads
 * the left part symbol by symbol, and the right part is cut into host and port. Text that breaks a
 * rule at some step gives nothing, not a partial result. The functions share no state.
 */
#include "protocol/InvitationCode.h"

namespace krachberg {

namespace {

constexpr TInvitationCode CodeMask = (TInvitationCode{1} << InvitationCodeBits) - 1;

// The five bits of a symbol as a person may have typed it; -1 for what is no symbol.
int symbolValue(QChar c)
{
    // Characters outside ASCII become 0, which matches no symbol, so narrowing to char cannot turn
    // one into a valid letter.
    const char u = static_cast<char>(c.toUpper().unicode() < 128 ? c.toUpper().unicode() : 0);
    if (u == 'O')
        return 0;
    if (u == 'I' || u == 'L')
        return 1;
    for (int k = 0; k < 32; ++k)
        if (InvitationCodeAlphabet[k] == u && u != 0)
            return k;
    return -1;
}

std::optional<std::uint16_t> portOf(const QString& text)
{
    // Five digits reach 99999 at most, so the sum cannot overflow before the range check. Leading
    // zeros pass: "00080" is 80.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    uint port = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        port = port * 10 + static_cast<uint>(c.unicode() - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

} // namespace

QString formatInvitationCode(TInvitationCode code)
{
    QString text;
    // k runs from the highest symbol down, and the dash follows k = 4, the fourth one written. The
    // code 33 gives "0000-0011", as 33 >> 5 and 33 & 31 are both 1.
    for (int k = InvitationCodeSymbols - 1; k >= 0; --k) {
        text += QLatin1Char(InvitationCodeAlphabet[(code >> (5 * k)) & 31]);
        if (k == InvitationCodeSymbols / 2)
            text += QLatin1Char('-');
    }
    return text;
}

std::optional<TInvitationCode> parseInvitationCode(const QString& text)
{
    QString symbols = text.trimmed();
    // Only a dash in the middle is dropped; one elsewhere stays and makes the length or a symbol
    // fail.
    if (symbols.size() == InvitationCodeSymbols + 1 && symbols.at(InvitationCodeSymbols / 2) == QLatin1Char('-'))
        symbols.remove(InvitationCodeSymbols / 2, 1);
    if (symbols.size() != InvitationCodeSymbols)
        return std::nullopt;
    TInvitationCode code = 0;
    for (const QChar c : symbols) {
        const int value = symbolValue(c);
        if (value < 0)
            return std::nullopt;
        // The first symbol ends up highest. "0000-001O" gives 1 * 32 + 0 = 32.
        code = (code << 5) | static_cast<TInvitationCode>(value);
    }
    return code & CodeMask;
}

std::optional<TCodeInvitation> parseCodeInvitation(const QString& text)
{
    const QString t = text.trimmed();
    const QLatin1StringView scheme(InvitationScheme);
    if (!t.startsWith(scheme, Qt::CaseInsensitive)) {
        // A bare code keeps its dash, so that no host name of eight letters reads as one.
        if (t.size() != InvitationCodeSymbols + 1 || t.at(InvitationCodeSymbols / 2) != QLatin1Char('-'))
            return std::nullopt;
        const std::optional<TInvitationCode> bare = parseInvitationCode(t);
        if (!bare)
            return std::nullopt;
        return TCodeInvitation{*bare, QString(), DefaultCoordinatorPort};
    }
    QString rest = t.mid(scheme.size());
    // A link pasted from a browser may end in a slash.
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    // The first "@" ends the code; a second one lands in the host or the port, and the checks of
    // both refuse it.
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    const std::optional<TInvitationCode> code = parseInvitationCode(rest.left(at));
    // parseInvitationCode trims its input, so blanks around the code inside a link have to be
    // refused here.
    if (!code || rest.left(at).trimmed() != rest.left(at))
        return std::nullopt;
    const QString where = rest.mid(at + 1);
    TCodeInvitation invitation{*code, QString(), DefaultCoordinatorPort};
    QString portText;
    if (where.startsWith(QLatin1Char('['))) {
        const qsizetype close = where.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        // The brackets are dropped here and codeInvitationLink puts them back: "[::1]:80" gives
        // the host "::1" and the port text "80".
        invitation.coordinatorHost = where.mid(1, close - 1);
        const QString after = where.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return std::nullopt;
            portText = after.mid(1);
            if (portText.isEmpty())
                return std::nullopt;
        }
    } else {
        // With several colons and no brackets, the port could not be told from the last group of
        // an IPv6 address.
        if (where.count(QLatin1Char(':')) > 1)
            return std::nullopt;
        const qsizetype colon = where.indexOf(QLatin1Char(':'));
        invitation.coordinatorHost = colon < 0 ? where : where.left(colon);
        if (colon >= 0) {
            portText = where.mid(colon + 1);
            if (portText.isEmpty())
                return std::nullopt;
        }
    }
    if (invitation.coordinatorHost.isEmpty())
        return std::nullopt;
    for (const QChar c : invitation.coordinatorHost)
        if (c.isSpace() || c == QLatin1Char('@') || c == QLatin1Char('/') || c == QLatin1Char('[') ||
            c == QLatin1Char(']'))
            return std::nullopt;
    // An empty port text means there was no colon, since a colon with nothing after it was refused
    // above; the default port then stays.
    if (!portText.isEmpty()) {
        const std::optional<std::uint16_t> port = portOf(portText);
        if (!port)
            return std::nullopt;
        invitation.coordinatorPort = *port;
    }
    return invitation;
}

QString codeInvitationLink(TInvitationCode code, const QString& coordinatorHost, std::uint16_t coordinatorPort)
{
    // The host is expected without brackets, as parseCodeInvitation stores it; a colon in it marks
    // an IPv6 address.
    QString host = coordinatorHost.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(coordinatorHost)
                                                              : coordinatorHost;
    if (coordinatorPort != DefaultCoordinatorPort)
        host += QStringLiteral(":%1").arg(coordinatorPort);
    return QLatin1StringView(InvitationScheme) + formatInvitationCode(code) + QLatin1Char('@') + host;
}

} // namespace krachberg
