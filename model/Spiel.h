#pragma once

#include "model/Colours.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace krachberg {

class TRandom;
class TSurface;

inline constexpr std::int32_t FieldColumns = 200;
inline constexpr std::int32_t SlotCount = 10;
// The battlefield's bottom row: the ground reaches down to it, no crater digs deeper, and a
// shell beside the field falls on to it.
inline constexpr std::int32_t BottomRow = 200;
// A gun whose damage reaches this is out of the game; damage never grows beyond it.
inline constexpr std::int32_t OutDamage = 100;
// The state string carries the whole game but the view: heights, slot blocks, turn,
// last shot, wind and game mode.
inline constexpr std::size_t StateStringLength = 247;
// The aiming ranges: a barrel angle of 0..MaxAimAngle degrees (0 fires to the right, 180 to
// the left) and a muzzle speed of 0..MaxAimSpeed.
inline constexpr std::int32_t MaxAimAngle = 180;
inline constexpr std::int32_t MaxAimSpeed = 100;
// No flight within the aiming ranges (and wind -50..50) takes more than about 2,100 steps; a
// flight still going at this bound comes to rest beside the field.
inline constexpr std::int32_t MaxFlightSteps = 100000;

// The game modes, with the numbers the state string carries. A state string may carry any
// other number; every rule treats a mode other than TakeTurns as firing together.
enum class TGameMode : std::int32_t {
    TakeTurns = 0,    // "nacheinander feuern"
    FireTogether = 1, // "gemeinsam feuern"
};

struct TPlayerSlot {
    bool Active = false;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Angle = 0;
    std::int32_t Damage = 0;
};

// A slot number names one of the ten player slots: 1..10.
inline constexpr bool isSlotNumber(std::int32_t n)
{
    return n >= 1 && n <= SlotCount;
}

// A gun is in play while its slot is taken and its damage has not reached OutDamage.
inline constexpr bool isInPlay(const TPlayerSlot& slot)
{
    return slot.Active && slot.Damage < OutDamage;
}

struct TShot {
    std::int32_t Angle = 0;
    std::int32_t Speed = 0;
    std::int32_t Player = 0;
    std::int32_t Wind = 0;

    friend constexpr bool operator==(const TShot&, const TShot&) = default;
};

// Note the argument order: Player first, unlike the fields of TShot.
TShot MakeShot(std::int32_t Player, std::int32_t Angle, std::int32_t Speed, std::int32_t Wind);

// Where a flight came to rest; what Fire reports back to its caller.
struct TImpact {
    float X = 0;
    float Y = 0;
    std::int32_t Steps = 0;
    // The column the crater was dug around, or -1 when the shell came down beside the field.
    std::int32_t Column = -1;
};

// One complete game. Heights and Players are 1-based: Heights[1..200], Players[1..10];
// element 0 of each is never used by the game.
class TSpiel {
public:
    explicit TSpiel(TSurface* paintBox = nullptr);

    TSurface* PaintBox = nullptr;
    std::array<std::int32_t, FieldColumns + 1> Heights{};
    std::array<TPlayerSlot, SlotCount + 1> Players{};
    std::int32_t Turn = 1;
    TShot LastShot{};
    std::int32_t Wind = 0;
    TGameMode GameMode = TGameMode::TakeTurns;

    // The slot is a slot number and its gun is in play.
    bool HasGunInPlay(std::int32_t slot) const { return isSlotNumber(slot) && isInPlay(Players[slot]); }
    // The first free slot, now active, or -1 when all ten are taken.
    std::int32_t AddPlayer();
    // The wind of the next turn comes from random, as do the landscape's heights and guns.
    void NextTurn(TRandom& random);
    void ChangeWind(TRandom& random);
    bool IsGameOver() const;
    void ResetRound();

    void NewLandscape(TRandom& random);

    std::string StateToString() const;
    // Takes the state from the first 247 bytes; a shorter input changes nothing.
    void StateFromString(std::string_view state);

    TImpact Fire(TShot Shot);
    void DrawFlightPath(TShot Shot) const;
    void DrawAimHint(TShot Shot) const;
    // The first Steps points of the path that DrawFlightPath plots, as the shell flies them:
    // a replay draws a flight step by step with it. Steps beyond the flight's end plot nothing
    // more.
    void DrawFlightSteps(TShot Shot, std::int32_t Steps) const;

    // The whole battlefield as OwnPlayer sees it; OwnPlayer <= 0 is the host's view.
    void Draw(std::int32_t OwnPlayer) const;
};

} // namespace krachberg
