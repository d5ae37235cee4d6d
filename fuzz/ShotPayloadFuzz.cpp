// The shot payload "slot,angle,speed": a payload that parses gives three numbers that, written
// back as a player writes them (shotPayload), parse to the same three.
#include "fuzz/FuzzCheck.h"

#include "protocol/Convert.h"
#include "protocol/Messages.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace krachberg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TShotRequest shot;
    try {
        shot = parseShotPayload(payload);
    } catch (const EConvertError&) {
        return 0;
    }
    FUZZ_CHECK(payload.count(',') >= 2);
    const QByteArray again =
        shotPayload(shot.slot, QByteArray::number(shot.angle), QByteArray::number(shot.speed));
    const TShotRequest reparsed = parseShotPayload(again);
    FUZZ_CHECK(reparsed.slot == shot.slot);
    FUZZ_CHECK(reparsed.angle == shot.angle);
    FUZZ_CHECK(reparsed.speed == shot.speed);
    return 0;
}
