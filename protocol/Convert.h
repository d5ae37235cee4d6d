#pragma once

#include <QByteArrayView>

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace krachberg {

// A text that should have been an integer. The message (UTF-8) is what the user is shown.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads an integer the way every number from a message or an edit field is read: leading
// blanks skipped, an optional sign, then decimal digits, or hexadecimal digits behind "$",
// "x" or "0x" (up to 32 bits, which may wrap to a negative value). Anything else throws
// EConvertError with "'%s' is not a valid integer value". The text is Windows-1252.
std::int32_t StrToInt(QByteArrayView text);
// The same reading without an exception: none when the text is no integer. What a stranger
// sends is read with this, so that a stream of bad numbers costs no more than good ones.
std::optional<std::int32_t> tryStrToInt(QByteArrayView text);
// The error text StrToInt throws for that text.
QString notAnIntegerText(QByteArrayView text);

} // namespace krachberg
