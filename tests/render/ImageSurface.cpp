/*
 * Paints into an in-memory pixel array so that tests can read back what a renderer drew. Fills,
 * frames, texts, clearing and single pixels all go through paint, which clips to the surface and
 * writes colour and text mark together, so a fill over a text also removes its mark. Texts and
 * single pixels are logged before clipping, so the records keep those outside the view too.
 */
#include "tests/render/ImageSurface.h"

#include <algorithm>

namespace krachberg::test {

namespace {

std::size_t codePoints(const std::string& text)
{
    // Skips UTF-8 continuation bytes (10xxxxxx): "»" is C2 BB and counts once, so it measures 7
    // pixels, not 14.
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

} // namespace

TImageSurface::TImageSurface(int width, int height)
    : m_width(width), m_height(height),
      m_pixels(static_cast<std::size_t>(width) * height, clSkyBlue),
      m_textCell(m_pixels.size(), false)
{
}

void TImageSurface::setPixel(int x, int y, TColor colour)
{
    plotted.push_back({x, y, colour});
    paint(x, y, x + 1, y + 1, colour, false);
}

void TImageSurface::clear()
{
    // Resets pixels, marks and both colours; the records in texts and plotted stay.
    paint(0, 0, m_width, m_height, background, false);
    m_fill = background;
    m_font = ownFont;
}

void TImageSurface::fillRect(int left, int top, int right, int bottom)
{
    paint(left, top, right, bottom, m_fill, false);
}

void TImageSurface::frameRect(int left, int top, int right, int bottom, TColor colour)
{
    if (right <= left || bottom <= top)
        return;
    paint(left, top, right, top + 1, colour, false);
    paint(left, bottom - 1, right, bottom, colour, false);
    paint(left, top, left + 1, bottom, colour, false);
    paint(right - 1, top, right, bottom, colour, false);
}

void TImageSurface::textOut(int x, int y, const std::string& text)
{
    texts.push_back({x, y, text, m_font, m_fill});
    paint(x, y, x + textWidth(text), y + textHeight(text), m_fill, true);
}

int TImageSurface::textWidth(const std::string& text)
{
    if (MeasureWidth)
        return MeasureWidth(text);
    return 7 * static_cast<int>(codePoints(text));
}

int TImageSurface::textHeight(const std::string& text)
{
    if (MeasureHeight)
        return MeasureHeight(text);
    return 13;
}

// True for an empty rectangle. The rectangle must lie within the surface, since pixel() does not
// check bounds.
bool TImageSurface::all(int left, int top, int right, int bottom, TColor colour) const
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!(pixel(x, y) == colour))
                return false;
    return true;
}

bool TImageSurface::none(int left, int top, int right, int bottom, TColor colour) const
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (pixel(x, y) == colour)
                return false;
    return true;
}

void TImageSurface::paint(int left, int top, int right, int bottom, TColor colour, bool text)
{
    // A range that is empty after clipping, or came in reversed, simply runs no loop.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            m_pixels[index(x, y)] = colour;
            m_textCell[index(x, y)] = text;
        }
}

} // namespace krachberg::test
