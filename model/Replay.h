#pragma once

#include "model/Spiel.h"

#include <vector>

namespace krachberg {

// A point of a shell's path in world units.
struct TPathPoint {
    float X = 0;
    float Y = 0;
};

// The path of a shot, point by point as DrawFlightPath plots it: the position at each step
// before the shell moves on, up to its resting point, which is not a point of the path. Empty
// for a shot of no slot.
std::vector<TPathPoint> flightPath(const TSpiel& spiel, const TShot& shot);

// Where the shot comes to rest, as Fire would find it on the same state.
TImpact restingPoint(const TSpiel& spiel, const TShot& shot);

// True when the last shot of `after`, fired on `before` with the game's own Fire, gives
// exactly the heights, gun positions and damages of `after`, and that shot is not one that
// `before` already showed without its changing anything: the way from one state to the
// other was that one shot, which can then be shown.
bool isReplayOf(const TSpiel& before, const TSpiel& after);

} // namespace krachberg
