#pragma once

#include <array>
#include <cstdint>

namespace krachberg {

// An RGB colour as the battlefield uses it; the toolkit maps it to its own type.
struct TColor {
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

    friend constexpr bool operator==(TColor, TColor) = default;
};

inline constexpr TColor clRed{255, 0, 0};
inline constexpr TColor clGreen{0, 128, 0};
inline constexpr TColor clPurple{128, 0, 128};
inline constexpr TColor clBlack{0, 0, 0};
inline constexpr TColor clBlue{0, 0, 255};
inline constexpr TColor clOlive{128, 128, 0};
inline constexpr TColor clAqua{0, 255, 255};
inline constexpr TColor clFuchsia{255, 0, 255};
inline constexpr TColor clTeal{0, 128, 128};
inline constexpr TColor clNavy{0, 0, 128};
inline constexpr TColor clMaroon{128, 0, 0};
inline constexpr TColor clGray{128, 128, 128};
inline constexpr TColor clWhite{255, 255, 255};
inline constexpr TColor clSkyBlue{166, 202, 240};

// The colour of player slots 1..10; index 0 is unused so that a slot number indexes it directly.
// Players recognise each other by these colours: gun, banner and shell path.
inline constexpr std::array<TColor, 11> SlotColours{
    clBlack, clRed, clGreen, clPurple, clBlack, clBlue, clOlive, clAqua, clFuchsia, clTeal, clNavy};

} // namespace krachberg
