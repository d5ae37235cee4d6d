#include "model/Crater.h"

#include <cstdlib>

namespace krachberg {

namespace {

// Depth in rows that a crater adds at distance -5..5 from the impact column.
constexpr std::int32_t CraterDepth[11] = {5, 9, 11, 12, 12, 12, 12, 12, 11, 9, 5};

} // namespace

void digCrater(TSpiel& spiel, std::int32_t m)
{
    for (std::int32_t i = -5; i <= 5; ++i) {
        const std::int32_t col = m + i;
        // Column 200 is never dug.
        if (col < 1 || col > FieldColumns - 1)
            continue;
        spiel.Heights[col] += CraterDepth[i + 5];
        if (spiel.Heights[col] > BottomRow)
            spiel.Heights[col] = BottomRow;
        const std::int32_t d = std::abs(i);
        for (std::int32_t j = 1; j <= SlotCount; ++j) {
            TPlayerSlot& slot = spiel.Players[j];
            if (slot.X == col) {
                slot.Y = spiel.Heights[col];
                slot.Damage += spiel.GameMode == TGameMode::TakeTurns ? (6 - d) * (6 - d) : 6 - d;
            }
            if (slot.Damage > OutDamage)
                slot.Damage = OutDamage;
        }
    }
}

} // namespace krachberg
