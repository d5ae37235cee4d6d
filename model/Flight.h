#pragma once

#include "model/Extended.h"
#include "model/Spiel.h"

#include <algorithm>

namespace krachberg {

// The flight state of one shell. Every quantity is a single-precision float; every assignment
// is evaluated in extended precision (TExtended) and rounded to float when it is stored,
// with the operands in the order the game has always used. launch and steps must stay exactly
// so: impact columns, and so who gets hit, depend on the last bit.
struct TFlight {
    // What gravity adds to vy in each step.
    static inline const TExtended GravityStep = 0.001_ext;

    float rad = 0;
    float vx = 0;
    float vy = 0;
    float x = 0;
    float y = 0;

    // The shell leaves from five rows above the gun's ground point (gunX, gunY).
    static TFlight launch(const TShot& shot, std::int32_t gunX, std::int32_t gunY);

    // The wind's sideways push per step, the same for every step of a flight.
    static TExtended windPush(std::int32_t wind) { return TExtended(wind) / 300000; }

    // The first half of a step: the wind's sideways push.
    void push(std::int32_t wind) { pushBy(windPush(wind)); }
    // The same with the push worked out once for the whole flight.
    void pushBy(const TExtended& windPush) { vx = roundedToFloat(windPush + extendedFrom(vx)); }

    // The second half of a step: move, then gravity.
    void move()
    {
        x = roundedToFloat(extendedFrom(x) + extendedFrom(vx));
        y = roundedToFloat(extendedFrom(y) + extendedFrom(vy));
        vy = roundedToFloat(GravityStep + extendedFrom(vy));
    }
};

// The stop test: over a column (0 < x < 200) the shell rests once it reaches the ground; beside
// the field it falls on to row 200. The strip 0 < x < 1 has no column and counts as beside the
// field.
inline bool atRest(const TSpiel& spiel, float x, float y)
{
    if (x > 0 && x < FieldColumns) {
        const auto column = static_cast<std::int32_t>(x);
        if (column >= 1)
            return y >= spiel.Heights[column];
    }
    return y >= BottomRow;
}

// No shell rests above this row: atRest is false wherever y is less. The flights test the
// ground only below it.
inline float highestRestRow(const TSpiel& spiel)
{
    std::int32_t lowest = BottomRow;
    for (std::int32_t column = 1; column < FieldColumns; ++column)
        lowest = std::min(lowest, spiel.Heights[column]);
    // atRest compares y with the height as a float; the conversion keeps the order.
    return static_cast<float>(lowest);
}

} // namespace krachberg
