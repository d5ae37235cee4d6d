/*
 * Writes a token as a fixed prefix and fixed-width hexadecimal, and reads it back only from
 * exactly that form.
 */
#include "protocol/RejoinToken.h"

#include "protocol/Messages.h"
#include "protocol/Wire.h"

#include <QString>

namespace krachberg {

namespace {

constexpr qsizetype TokenDigits = RejoinTokenBits / 4;

QByteArray linePrefix()
{
    return toWire(QLatin1String(HostNick) + QStringLiteral(": Ihr Schlüssel für die Rückkehr ins Spiel: "));
}

} // namespace

QByteArray rejoinTokenText(std::uint64_t token)
{
    // The padding gives each token the same width, which rejoinTokenOf demands: 255 becomes
    // fourteen zeros and "ff".
    return QByteArray::number(static_cast<qulonglong>(token), 16).rightJustified(TokenDigits, '0');
}

QByteArray rejoinTokenLine(std::uint64_t token)
{
    return linePrefix() + rejoinTokenText(token);
}

std::optional<std::uint64_t> rejoinTokenOf(QByteArrayView chatPayload)
{
    static const QByteArray prefix = linePrefix();
    // The exact length leaves 16 digits of 4 bits each, so the 64-bit token below cannot overflow.
    if (chatPayload.size() != prefix.size() + TokenDigits || !chatPayload.startsWith(prefix))
        return std::nullopt;
    std::uint64_t token = 0;
    for (const char c : chatPayload.sliced(prefix.size())) {
        const bool digit = c >= '0' && c <= '9';
        // Upper-case digits are refused too, as rejoinTokenText never writes them.
        if (!digit && (c < 'a' || c > 'f'))
            return std::nullopt;
        token = token * 16 + static_cast<std::uint64_t>(digit ? c - '0' : c - 'a' + 10);
    }
    return token;
}

} // namespace krachberg
