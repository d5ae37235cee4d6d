#pragma once

#include "model/Spiel.h"
#include "model/Surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace krachberg {

inline void PrintTo(const TShot& shot, std::ostream* os)
{
    *os << "{Angle " << shot.Angle << ", Speed " << shot.Speed << ", Player " << shot.Player
        << ", Wind " << shot.Wind << "}";
}

inline void PrintTo(TColor colour, std::ostream* os)
{
    *os << "(" << int(colour.R) << ", " << int(colour.G) << ", " << int(colour.B) << ")";
}

} // namespace krachberg

namespace krachberg::test {

// A view that only remembers the pixels drawn on it, in order. Like any view it ignores pixels
// outside itself (they are counted apart). The flight operations may use nothing else of a
// surface; every other call is counted so that a test can see it.
class TRecordingSurface : public TSurface {
public:
    struct TPixel {
        int X;
        int Y;
        TColor colour;
    };

    TRecordingSurface(int width, int height) : m_width(width), m_height(height) {}

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void setPixel(int x, int y, TColor colour) override
    {
        if (x < 0 || x >= m_width || y < 0 || y >= m_height) {
            ++outside;
            return;
        }
        pixels.push_back({x, y, colour});
    }
    void clear() override { ++otherCalls; }
    void setFillColour(TColor) override { ++otherCalls; }
    void setFontColour(TColor) override { ++otherCalls; }
    void fillRect(int, int, int, int) override { ++otherCalls; }
    void frameRect(int, int, int, int, TColor) override { ++otherCalls; }
    void textOut(int, int, const std::string&) override { ++otherCalls; }
    int textWidth(const std::string&) override { ++otherCalls; return 0; }
    int textHeight(const std::string&) override { ++otherCalls; return 0; }

    std::vector<TPixel> pixels;
    int outside = 0;
    int otherCalls = 0;

private:
    int m_width;
    int m_height;
};

// The ground of the reference flights: flat at row 150 in every column.
inline void flattenGround(TSpiel& spiel, std::int32_t row = 150)
{
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        spiel.Heights[i] = row;
}

// A gun standing on the ground of its column.
inline void placeGun(TSpiel& spiel, std::int32_t slot, std::int32_t column, std::int32_t damage = 0)
{
    TPlayerSlot& gun = spiel.Players[slot];
    gun.X = column;
    gun.Y = spiel.Heights[column];
    gun.Angle = 90;
    gun.Damage = damage;
}

// Every field of the game state but the view.
inline void expectSameGame(const TSpiel& actual, const TSpiel& expected)
{
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        EXPECT_EQ(actual.Heights[i], expected.Heights[i]) << "column " << i;
    for (std::int32_t n = 1; n <= SlotCount; ++n) {
        SCOPED_TRACE(testing::Message() << "slot " << n);
        EXPECT_EQ(actual.Players[n].Active, expected.Players[n].Active);
        EXPECT_EQ(actual.Players[n].X, expected.Players[n].X);
        EXPECT_EQ(actual.Players[n].Y, expected.Players[n].Y);
        EXPECT_EQ(actual.Players[n].Angle, expected.Players[n].Angle);
        EXPECT_EQ(actual.Players[n].Damage, expected.Players[n].Damage);
    }
    EXPECT_EQ(actual.Turn, expected.Turn);
    EXPECT_EQ(actual.LastShot, expected.LastShot);
    EXPECT_EQ(actual.Wind, expected.Wind);
    EXPECT_EQ(actual.GameMode, expected.GameMode);
}

} // namespace krachberg::test
