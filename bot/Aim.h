#pragma once

#include "model/Spiel.h"

#include <cstdint>
#include <random>

namespace krachberg {

// What one candidate shot would do, found by firing it on a copy of the game.
struct TShotOutcome {
    // Damage the shooter's own gun would take.
    std::int32_t selfDamage = 0;
    // Damage all living opponents together would take, counted up to their OutDamage.
    std::int32_t opponentDamage = 0;
    // Columns between the resting point and the nearest living opponent's gun; guides the
    // search towards a hit while no candidate hits yet.
    float miss = 0;
};

// Self first: a shot that spares the own gun beats any that does not; then damage done; then
// how close the shell comes to an opponent.
bool isBetter(const TShotOutcome& a, const TShotOutcome& b);

// Fires the shot on a copy of the game; the game itself is left alone. A living opponent is
// a slot other than the shooter's whose gun is in play (isInPlay).
TShotOutcome evaluate(const TSpiel& spiel, const TShot& shot);

// The best shot for the gun in slot player with the wind of the given state, among angles
// 0..MaxAimAngle and speeds 0..MaxAimSpeed. A coarse grid over the whole range finds the
// promising regions; from each of the best grid points the search climbs, trying every angle
// and speed around the current candidate and moving to the best of them until none is better.
TShot findBestShot(const TSpiel& spiel, std::int32_t player);

// How far off a computer player of the given level may aim, in degrees and in speed; each
// error is drawn uniformly from -aimError(level)..aimError(level).
std::int32_t aimError(std::int32_t level);

// Firing together, a computer player of a level below 3 waits before each shot about as long
// as a person takes to react and aim: two to four seconds, most often near three. Without it
// two of them fire several times a second and leave a person no chance.
inline constexpr std::int32_t MinReactionMs = 2000;
inline constexpr std::int32_t MaxReactionMs = 4000;
bool waitsReactionTime(std::int32_t level, TGameMode gameMode);

// The reaction times of one computer player, from a generator of its own like its aim error.
class TReactionTime {
public:
    explicit TReactionTime(std::uint32_t seed);

    // MinReactionMs..MaxReactionMs: the sum of two even draws, so the middle comes most often.
    std::int32_t nextMs();

private:
    std::mt19937 m_random;
};

// The aiming of one computer player: the best shot, then the error of its level. The error
// comes from a generator of its own, so a seed repeats a game's shots and the process's one
// generator, which the host's game draws from, is never touched.
class TAimer {
public:
    TAimer(std::int32_t level, std::uint32_t seed);

    TShot aim(const TSpiel& spiel, std::int32_t player);

private:
    std::int32_t m_level;
    std::mt19937 m_random;
};

} // namespace krachberg
