#pragma once

#include "model/Colours.h"

#include <cstddef>
#include <span>
#include <string>

namespace krachberg {

// A pixel position in a view.
struct TPixelPos {
    int X = 0;
    int Y = 0;
};

// What the battlefield drawing needs of a view: its size in pixels and a few canvas operations.
// Rectangles are given by their left, top, right and bottom pixel edges; right and bottom are
// exclusive. Texts are UTF-8. The model draws only through this interface, so it builds and
// runs without any window toolkit.
class TSurface {
public:
    virtual ~TSurface() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // Pixels outside the view are ignored.
    virtual void setPixel(int x, int y, TColor colour) = 0;
    // Several pixels of one colour, in order, each as setPixel sets it. A view that can plot a
    // batch faster overrides it.
    virtual void setPixels(std::span<const TPixelPos> pixels, TColor colour)
    {
        for (const TPixelPos& p : pixels)
            setPixel(p.X, p.Y, colour);
    }

    // Paints the whole view in its background colour and resets the fill and font colours
    // to the view's own.
    virtual void clear() = 0;
    virtual void setFillColour(TColor colour) = 0;
    virtual void setFontColour(TColor colour) = 0;
    // Solid fill in the current fill colour.
    virtual void fillRect(int left, int top, int right, int bottom) = 0;
    // A one-pixel frame on the outermost pixel columns and rows of the rectangle.
    virtual void frameRect(int left, int top, int right, int bottom, TColor colour) = 0;
    // Writes a text with its top-left corner at (x, y), in the current font colour on an
    // opaque background of the current fill colour.
    virtual void textOut(int x, int y, const std::string& text) = 0;
    virtual int textWidth(const std::string& text) = 0;
    virtual int textHeight(const std::string& text) = 0;
};

} // namespace krachberg
