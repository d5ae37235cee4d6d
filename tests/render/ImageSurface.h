#pragma once

#include "model/Surface.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace krachberg {

inline void PrintTo(TColor colour, std::ostream* os)
{
    *os << "(" << int(colour.R) << ", " << int(colour.G) << ", " << int(colour.B) << ")";
}

} // namespace krachberg

namespace krachberg::test {

struct TTextRecord {
    int X = 0;
    int Y = 0;
    std::string text;
    TColor font;
    TColor fill;

    friend bool operator==(const TTextRecord&, const TTextRecord&) = default;
};

inline void PrintTo(const TTextRecord& t, std::ostream* os)
{
    *os << "\"" << t.text << "\" at " << t.X << "," << t.Y << " font ";
    krachberg::PrintTo(t.font, os);
    *os << " on ";
    krachberg::PrintTo(t.fill, os);
}

struct TPixelRecord {
    int X = 0;
    int Y = 0;
    TColor colour;

    friend bool operator==(const TPixelRecord&, const TPixelRecord&) = default;
};

inline void PrintTo(const TPixelRecord& p, std::ostream* os)
{
    *os << p.X << "," << p.Y << " ";
    krachberg::PrintTo(p.colour, os);
}

// A drawing surface on a plain pixel array that also records every text and every single pixel
// set. Its font is a fixed-pitch stand-in, 7 pixels per character and 13 high, unless the
// metrics are borrowed from another surface. A text paints its cell (width x height) in the
// fill colour and marks it: glyphs themselves are not drawn.
class TImageSurface : public TSurface {
public:
    TImageSurface(int width, int height);

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void setPixel(int x, int y, TColor colour) override;
    void clear() override;
    void setFillColour(TColor colour) override { m_fill = colour; }
    void setFontColour(TColor colour) override { m_font = colour; }
    void fillRect(int left, int top, int right, int bottom) override;
    void frameRect(int left, int top, int right, int bottom, TColor colour) override;
    void textOut(int x, int y, const std::string& text) override;
    int textWidth(const std::string& text) override;
    int textHeight(const std::string& text) override;

    TColor pixel(int x, int y) const { return m_pixels[index(x, y)]; }
    // Whether the pixel lies in a text cell and nothing was drawn over it since.
    bool inText(int x, int y) const { return m_textCell[index(x, y)]; }
    // Whether every pixel of the rectangle has the colour.
    bool all(int left, int top, int right, int bottom, TColor colour) const;
    // Whether no pixel of the rectangle has the colour.
    bool none(int left, int top, int right, int bottom, TColor colour) const;

    TColor background = clSkyBlue;
    TColor ownFont = clBlack;
    std::function<int(const std::string&)> MeasureWidth;
    std::function<int(const std::string&)> MeasureHeight;

    std::vector<TTextRecord> texts;
    std::vector<TPixelRecord> plotted;

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * m_width + x; }
    void paint(int left, int top, int right, int bottom, TColor colour, bool text);

    int m_width;
    int m_height;
    std::vector<TColor> m_pixels;
    std::vector<bool> m_textCell;
    TColor m_fill = clSkyBlue;
    TColor m_font = clBlack;
};

} // namespace krachberg::test
