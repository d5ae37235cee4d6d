/*
 * Turns text into 32-bit integers in one pass from left to right: blanks, sign, hexadecimal
 * prefix, digits. tryStrToInt holds the whole grammar; StrToInt calls it and turns an empty result
 * into an EConvertError. The value gathers in 64 bits and is range-tested after each digit, so it
 * cannot overflow.
 */
#include "protocol/Convert.h"

#include "protocol/Wire.h"

#include <cstdint>

namespace krachberg {

namespace {


int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString notAnIntegerText(QByteArrayView text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(fromWire(text));
}

std::int32_t StrToInt(QByteArrayView text)
{
    const std::optional<std::int32_t> value = tryStrToInt(text);
    if (!value)
        throw EConvertError(notAnIntegerText(text).toStdString());
    return *value;
}

std::optional<std::int32_t> tryStrToInt(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // At least one digit must follow the sign or prefix, so "", "-" and "0x" end here.
    if (i >= n)
        return std::nullopt;

    std::uint64_t value = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // The sign is applied modulo 2^32: "$FFFFFFFF" gives -1, and so does "-$1".
        const auto bits = static_cast<std::uint32_t>(negative ? 0u - value : value);
        return static_cast<std::int32_t>(bits);
    }

    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // One more than the largest positive value passes here for the sake of "-2147483648";
        // without a minus the test after the loop refuses it.
        if (value > 2147483648u)
            return std::nullopt;
    }
    if (!negative && value > 2147483647u)
        return std::nullopt;
    return negative ? static_cast<std::int32_t>(0 - value) : static_cast<std::int32_t>(value);
}

} // namespace krachberg
