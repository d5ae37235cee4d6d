// The welcome payload "id,slot". Any payload gives a prefix that ends in "-" and is at least
// "III-" long; a payload the host writes gives back the id as three digits and the slot.
#include "fuzz/FuzzCheck.h"

#include "protocol/Convert.h"
#include "protocol/Messages.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace krachberg;

namespace {

// What a host gives: ids 1..MaxClientId and slots 1..SlotCount, or -1 for both when it is full.
constexpr std::int32_t LargestId = MaxClientId;
constexpr std::int32_t Slots = SlotCount;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray prefix = welcomePrefix(payload);
    FUZZ_CHECK(prefix.size() >= 4);
    FUZZ_CHECK(prefix.endsWith('-'));
    try {
        (void)welcomeSlot(payload);
    } catch (const EConvertError&) {
    }

    // The first bytes as an id and a slot the host could give.
    if (size >= 4) {
        std::uint16_t rawId = 0;
        std::memcpy(&rawId, data, sizeof rawId);
        const std::int32_t id = 1 + rawId % LargestId;
        const std::int32_t slot = static_cast<std::int32_t>(data[2] % (Slots + 1)) + (data[3] & 1 ? 0 : -1);
        const QByteArray written = welcomePayload(id, slot == 0 ? 1 : slot);
        FUZZ_CHECK(welcomePrefix(written) == playerPrefix(id));
        FUZZ_CHECK(welcomeSlot(written) == (slot == 0 ? 1 : slot));
    }
    return 0;
}
