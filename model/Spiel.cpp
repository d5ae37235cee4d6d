#include "model/Spiel.h"

#include "model/Random.h"

#include <cstdlib>

namespace krachberg {

TShot MakeShot(std::int32_t Player, std::int32_t Angle, std::int32_t Speed, std::int32_t Wind)
{
    TShot shot;
    shot.Angle = Angle;
    shot.Speed = Speed;
    shot.Player = Player;
    shot.Wind = Wind;
    return shot;
}

TSpiel::TSpiel(TSurface* paintBox) : PaintBox(paintBox) {}

std::int32_t TSpiel::AddPlayer()
{
    std::int32_t n = 1;
    while (n < SlotCount && Players[n].Active)
        ++n;
    if (Players[n].Active)
        return -1;
    Players[n].Active = true;
    return n;
}

void TSpiel::NextTurn(TRandom& random)
{
    if (GameMode != TGameMode::TakeTurns) {
        Turn = 0;
        ChangeWind(random);
        return;
    }
    // The search starts after the current holder; a holder outside 1..10 starts it at slot 1.
    // After ten candidates every slot has been looked at once: with none eligible, the turn
    // stays where it was.
    std::int32_t candidate = isSlotNumber(Turn) ? Turn : 0;
    for (std::int32_t tries = 0; tries < SlotCount; ++tries) {
        candidate = candidate % SlotCount + 1;
        if (isInPlay(Players[candidate])) {
            Turn = candidate;
            break;
        }
    }
    ChangeWind(random);
}

void TSpiel::ChangeWind(TRandom& random)
{
    const std::int32_t step = random(11) - 5 - Wind / 10;
    Wind += step;
    if (std::abs(Wind) > 50)
        Wind -= step;
}

bool TSpiel::IsGameOver() const
{
    int remaining = 0;
    for (std::int32_t j = 1; j <= SlotCount; ++j)
        if (isInPlay(Players[j]))
            ++remaining;
    return remaining < 2;
}

void TSpiel::ResetRound()
{
    for (std::int32_t j = 1; j <= SlotCount; ++j)
        Players[j].Damage = 0;
    LastShot = MakeShot(0, 0, 0, 0);
}

} // namespace krachberg
