#pragma once

#include "model/Spiel.h"

#include <cstdlib>

namespace krachberg {

// A shot of `shooter` from the aiming ranges that comes down at most `columns` columns from
// `target`, found by trying speeds and angles in order on a copy of the game; the pictures of
// the README show such a hit.
inline TShot shotAt(const TSpiel& game, std::int32_t shooter, std::int32_t target, std::int32_t columns)
{
    for (std::int32_t speed = 30; speed <= MaxAimSpeed; ++speed)
        for (std::int32_t angle = 20; angle <= 160; ++angle) {
            TSpiel trial = game;
            trial.PaintBox = nullptr;
            const TShot shot = MakeShot(shooter, angle, speed, game.Wind);
            const TImpact impact = trial.Fire(shot);
            if (impact.Column >= 0 && std::abs(impact.Column - game.Players[target].X) <= columns)
                return shot;
        }
    return MakeShot(shooter, 45, 50, game.Wind);
}

} // namespace krachberg
