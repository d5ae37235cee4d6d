#include "model/Spiel.h"

#include "model/Random.h"

#include <cstdlib>

namespace krachberg {

namespace {

// The mean slope of the ground: two hills with tops near columns 50 and 150, a valley near
// 100, and a fall toward the right edge. Negative rows rise.
std::int32_t slopeBias(std::int32_t column)
{
    if (column == 50 || column == 100 || column == 150)
        return 0;
    if (column < 50 || (column > 100 && column < 150))
        return -1;
    return 1;
}

} // namespace

void TSpiel::NewLandscape(TRandom& random)
{
    Wind = random(61) - 30;

    std::int32_t level = random(50) + 125;
    for (std::int32_t i = 1; i <= FieldColumns; ++i) {
        std::int32_t candidate = level + random(11) - 5;
        candidate += slopeBias(i);
        // Column 1 always lies within 119..178, so Heights[0] is never taken over.
        if (candidate < 100 || candidate > BottomRow)
            candidate = Heights[i - 1];
        Heights[i] = candidate;
        level = candidate;
    }

    // Every slot gets a gun, taken or not, at least ten columns from every other slot's gun.
    // Slots after j are compared with the position they still hold from before.
    for (std::int32_t j = 1; j <= SlotCount; ++j) {
        TPlayerSlot& slot = Players[j];
        for (;;) {
            slot.X = random(200);
            bool accepted = slot.X >= 10 && slot.X <= 190;
            for (std::int32_t k = 1; accepted && k <= SlotCount; ++k)
                if (k != j && std::abs(slot.X - Players[k].X) < 10)
                    accepted = false;
            if (accepted)
                break;
        }
        slot.Y = Heights[slot.X];
        slot.Angle = 90;
        slot.Damage = 0;
    }

    LastShot = MakeShot(0, 0, 0, 0);
}

} // namespace krachberg
