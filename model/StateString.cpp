#include "model/Spiel.h"

namespace krachberg {

namespace {

// A value travels as its low eight bits after the bias is added; the reader subtracts it.
constexpr std::uint32_t FieldBias = 50;
constexpr std::uint32_t ModeBias = 10;
constexpr unsigned char FreeSlot = 255;

char encode(std::int32_t value, std::uint32_t bias)
{
    return static_cast<char>(static_cast<unsigned char>(static_cast<std::uint32_t>(value) + bias));
}

std::int32_t decode(char byte, std::uint32_t bias)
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
        s += encode(Heights[i], FieldBias);
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        const TPlayerSlot& slot = Players[n];
        if (!slot.Active) {
            s.append(4, static_cast<char>(FreeSlot));
            continue;
        }
        s += encode(slot.X, FieldBias);
        s += encode(slot.Y, FieldBias);
        s += encode(slot.Angle, FieldBias);
        s += encode(slot.Damage, FieldBias);
    }
    s += encode(Turn, 0);
    s += encode(LastShot.Player, 0);
    s += encode(LastShot.Angle, 0);
    s += encode(LastShot.Speed, 0);
    s += encode(LastShot.Wind, FieldBias);
    s += encode(Wind, FieldBias);
    s += encode(static_cast<std::int32_t>(GameMode), ModeBias);
    return s;
}

void TSpiel::StateFromString(std::string_view state)
{
    if (state.size() < StateStringLength)
        return;
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        Heights[i] = decode(state[i - 1], FieldBias);
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        const std::size_t block = 200 + 4 * static_cast<std::size_t>(n - 1);
        TPlayerSlot& slot = Players[n];
        // A free slot keeps the position and damage this model last had for it.
        if (static_cast<unsigned char>(state[block]) == FreeSlot) {
            slot.Active = false;
            continue;
        }
        slot.Active = true;
        slot.X = decode(state[block], FieldBias);
        slot.Y = decode(state[block + 1], FieldBias);
        slot.Angle = decode(state[block + 2], FieldBias);
        slot.Damage = decode(state[block + 3], FieldBias);
    }
    Turn = decode(state[240], 0);
    LastShot.Player = decode(state[241], 0);
    LastShot.Angle = decode(state[242], 0);
    LastShot.Speed = decode(state[243], 0);
    LastShot.Wind = decode(state[244], FieldBias);
    Wind = decode(state[245], FieldBias);
    GameMode = static_cast<TGameMode>(decode(state[246], ModeBias));
}

} // namespace krachberg
