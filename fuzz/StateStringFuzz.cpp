// The state string: any 247 bytes decode to a game whose state string decodes to the same
// game again, byte for byte.
#include "fuzz/FuzzCheck.h"

#include "model/Spiel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace krachberg;

namespace {

bool sameState(const TSpiel& a, const TSpiel& b)
{
    if (a.Heights != b.Heights || a.Turn != b.Turn || !(a.LastShot == b.LastShot) || a.Wind != b.Wind ||
        a.GameMode != b.GameMode)
        return false;
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        const TPlayerSlot& p = a.Players[n];
        const TPlayerSlot& q = b.Players[n];
        if (p.Active != q.Active)
            return false;
        if (p.Active && (p.X != q.X || p.Y != q.Y || p.Angle != q.Angle || p.Damage != q.Damage))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TSpiel decoded;
    decoded.StateFromString(input);
    const std::string encoded = decoded.StateToString();
    FUZZ_CHECK(encoded.size() == StateStringLength);
    if (size < StateStringLength) {
        // Too short to be a state: nothing changed.
        FUZZ_CHECK(encoded == TSpiel().StateToString());
        return 0;
    }
    TSpiel again;
    again.StateFromString(encoded);
    FUZZ_CHECK(sameState(decoded, again));
    FUZZ_CHECK(again.StateToString() == encoded);
    // Every byte but those of a free slot's block travels as it came.
    for (std::size_t i = 0; i < StateStringLength; ++i) {
        const bool freeBlock = i >= 200 && i < 240 && static_cast<unsigned char>(input[200 + (i - 200) / 4 * 4]) == 255;
        if (!freeBlock)
            FUZZ_CHECK(encoded[i] == input[i]);
    }
    return 0;
}
