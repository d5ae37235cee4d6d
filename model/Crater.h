#pragma once

#include "model/Spiel.h"

#include <cstdint>

namespace krachberg {

// Where a shell comes to rest over the field (0 <= x <= 200), it digs a crater around column m
// (the rest point's column): the eleven columns m-5..m+5 within 1..199 sink by the crater's
// depth, down to the bottom row at most, the guns standing in them sink with the ground, and
// every gun in a dug column takes damage by its distance d from m: (6-d)² when taking turns,
// 6-d when firing together, up to OutDamage.
void digCrater(TSpiel& spiel, std::int32_t m);

} // namespace krachberg
