#include "model/Spiel.h"

namespace krachberg {

namespace {

// A value travels as its low eight bits after the bias is added; the reader subtracts it.
constexpr std::uint32_t FieldBias = 50;
constexpr std::uint32_t ModeBias = 10;
constexpr unsigned char FreeSlot = 255;

char Encode(std::int32_t value, std::uint32_t bias)
{
    return static_cast<char>(static_cast<unsigned char>(static_cast<std::uint32_t>(value) + bias));
}

std::int32_t Decode(char byte, std::uint32_t bias)
{
    return static_cast<std::int32_t>(static_cast<unsigned char>(byte)) - static_cast<std::int32_t>(bias);
}

} // namespace

// Layout, by byte position:
//   0..199   Heights[1..200] + 50
//   200..239 ten slot blocks of four bytes: X, Y, Angle, Damage, each + 50; 255 four times
//            for a free slot
//   240 Turn, 241 LastShot.Player, 242 LastShot.Angle, 243 LastShot.Speed (as they are),
//   244 LastShot.Wind + 50, 245 Wind + 50, 246 GameMode + 10
std::string TSpiel::StateToString() const
{
    std::string s;
    s.reserve(StateStringLength);
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        s += Encode(Heights[i], FieldBias);
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        const TPlayerSlot& slot = Players[n];
        if (!slot.Active) {
            s.append(4, static_cast<char>(FreeSlot));
            continue;
        }
        s += Encode(slot.X, FieldBias);
        s += Encode(slot.Y, FieldBias);
        s += Encode(slot.Angle, FieldBias);
        s += Encode(slot.Damage, FieldBias);
    }
    s += Encode(Turn, 0);
    s += Encode(LastShot.Player, 0);
    s += Encode(LastShot.Angle, 0);
    s += Encode(LastShot.Speed, 0);
    s += Encode(LastShot.Wind, FieldBias);
    s += Encode(Wind, FieldBias);
    s += Encode(GameMode, ModeBias);
    return s;
}

void TSpiel::StateFromString(std::string_view state)
{
    if (state.size() < StateStringLength)
        return;
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        Heights[i] = Decode(state[i - 1], FieldBias);
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        const std::size_t block = 200 + 4 * static_cast<std::size_t>(n - 1);
        TPlayerSlot& slot = Players[n];
        // A free slot keeps the position and damage this model last had for it.
        if (static_cast<unsigned char>(state[block]) == FreeSlot) {
            slot.Active = false;
            continue;
        }
        slot.Active = true;
        slot.X = Decode(state[block], FieldBias);
        slot.Y = Decode(state[block + 1], FieldBias);
        slot.Angle = Decode(state[block + 2], FieldBias);
        slot.Damage = Decode(state[block + 3], FieldBias);
    }
    Turn = Decode(state[240], 0);
    LastShot.Player = Decode(state[241], 0);
    LastShot.Angle = Decode(state[242], 0);
    LastShot.Speed = Decode(state[243], 0);
    LastShot.Wind = Decode(state[244], FieldBias);
    Wind = Decode(state[245], FieldBias);
    GameMode = Decode(state[246], ModeBias);
}

} // namespace krachberg
