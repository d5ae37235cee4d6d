#include "model/Spiel.h"

#include "model/Extended.h"
#include "model/Surface.h"
#include "model/ViewMapping.h"
#include "model/WindCaption.h"

#include <algorithm>
#include <string>

namespace krachberg {

namespace {

// The deep band begins this share of the way from the ground down to the bottom row.
const TExtended DeepBandShare = 0.9_ext;

// A pixel edge of the view mapping. Unlike a plotted point, an edge may lie outside the view:
// the surface clips the rectangle.
std::int32_t edge(std::int32_t pixels, const TExtended& v)
{
    return TViewAxis(pixels).edge(v);
}

// Soil, rock, snow and the deep band of one column. The bands are laid out as if each were
// painted over the one before (soil from the ground down to the bottom, then rock, snow and the
// deep band on top of it), but every pixel is filled only once, in the colour it ends up with.
// The fill colour is left at the deep band's.
void drawColumn(TSurface& surface, const TViewAxis& rows, std::int32_t left, std::int32_t right,
                std::int32_t h)
{
    const std::int32_t height = rows.pixels;
    const std::int32_t top = rows.edge(h);
    const std::int32_t rockEnd = rows.edge(TExtended((BottomRow - h) * 40) / 100 + h);
    // The deep band runs to the bottom from its own edge, wherever the ground's top is.
    const std::int32_t deepTop = rows.edge(h + TExtended(BottomRow - h) * DeepBandShare);
    // Snow covers the rows from the top down to its edge that the deep band leaves.
    std::int32_t snowEnd = top;
    if (h < 150)
        snowEnd = std::max(
            top, std::min(deepTop, rows.edge(TExtended((BottomRow - h) * 10) / 100 + h)));

    surface.setFillColour(clWhite);
    surface.fillRect(left, top, right, snowEnd);
    surface.setFillColour(clGray);
    surface.fillRect(left, snowEnd, right, std::min(rockEnd, deepTop));
    surface.setFillColour(clMaroon);
    surface.fillRect(left, std::max(snowEnd, rockEnd), right, deepTop);
    surface.setFillColour(clGreen);
    surface.fillRect(left, deepTop, right, height);
}

void fillFramed(TSurface& surface, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom, TColor colour)
{
    surface.setFillColour(colour);
    surface.fillRect(left, top, right, bottom);
    surface.frameRect(left, top, right, bottom, clBlack);
}

void drawGun(TSurface& surface, const TPlayerSlot& gun, TColor colour, bool withDamage)
{
    const std::int32_t w = surface.Width();
    const std::int32_t h = surface.Height();
    const std::int32_t left = edge(w, gun.X - 5);
    const std::int32_t top = edge(h, gun.Y - 5);
    const std::int32_t right = edge(w, gun.X + 5);
    const std::int32_t bottom = edge(h, gun.Y + 5);
    fillFramed(surface, left, top, right, bottom, colour);
    if (!withDamage)
        return;

    // The fill colour is still the slot's: the number stands on the gun's colour.
    surface.setFontColour(clWhite);
    const std::string damage = std::to_string(gun.Damage);
    surface.textOut(left + (right - left) / 2 - surface.textWidth(damage) / 2,
                    top + (bottom - top) / 2 - surface.textHeight(damage) / 2, damage);
}

} // namespace

// The banners take the font colour that the guns left: white once a damage number was
// written, the view's own otherwise.
void TSpiel::Draw(std::int32_t OwnPlayer) const
{
    if (PaintBox == nullptr)
        return;
    TSurface& surface = *PaintBox;
    surface.clear();
    const std::int32_t w = surface.Width();

    // Each column's right edge is the next one's left edge.
    const TViewAxis columns(w);
    const TViewAxis rows(surface.Height());
    std::int32_t left = columns.edge(1);
    for (std::int32_t k = 1; k <= FieldColumns; ++k) {
        const std::int32_t right = columns.edge(k + 1);
        drawColumn(surface, rows, left, right, Heights[k]);
        left = right;
    }

    surface.setFillColour(clSkyBlue);
    surface.textOut(5, 25, windCaption(Wind));

    for (std::int32_t j = 1; j <= SlotCount; ++j)
        if (Players[j].Active)
            drawGun(surface, Players[j], SlotColours[j], OwnPlayer > 0);

    // A slot number beyond the ten slots has no colour and gets no banner.
    if (isSlotNumber(OwnPlayer)) {
        fillFramed(surface, 0, 0, w / 2, 20, SlotColours[OwnPlayer]);
        surface.textOut(5, 1, "Sie sind:");
    }

    if (isSlotNumber(Turn) && GameMode == TGameMode::TakeTurns) {
        fillFramed(surface, w / 2, 0, w, 20, SlotColours[Turn]);
        surface.textOut(w / 2 + 5, 1, "Am Zug ist:");
    }

    if (LastShot.Player > 0)
        DrawFlightPath(LastShot);
}

} // namespace krachberg
