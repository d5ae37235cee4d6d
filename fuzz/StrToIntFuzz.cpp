// The integer conversion: a text it accepts gives a number that prints back, in decimal and
// in hexadecimal, to a text it accepts as the same number; a text it refuses throws the
// conversion error and nothing else.
#include "fuzz/FuzzCheck.h"

#include "protocol/Convert.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace krachberg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::int32_t value = 0;
    try {
        value = StrToInt(text);
    } catch (const EConvertError&) {
        return 0;
    }
    const QByteArray decimal = QByteArray::number(value);
    FUZZ_CHECK(StrToInt(decimal) == value);
    const QByteArray hex = '$' + QByteArray::number(static_cast<std::uint32_t>(value), 16);
    FUZZ_CHECK(StrToInt(hex) == value);
    // An accepted text has its digits last; nothing after them was let through.
    FUZZ_CHECK(!text.isEmpty());
    const char last = text.back();
    FUZZ_CHECK((last >= '0' && last <= '9') || (last >= 'a' && last <= 'f') || (last >= 'A' && last <= 'F'));
    return 0;
}
