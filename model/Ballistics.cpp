#include "model/Spiel.h"

#include "model/Crater.h"
#include "model/Extended.h"
#include "model/Flight.h"
#include "model/Surface.h"
#include "model/ViewMapping.h"

#include <array>
#include <cstdlib>
#include <span>

namespace krachberg {

namespace {

// This game's pi, as the extended number nearest to 3.1415927.
const TExtended GamePi = 3.1415927_ext;

// The points of a path on their way to the view, handed over a batch at a time.
class TPathPlotter {
public:
    TPathPlotter(TSurface& surface, TColor colour)
        : m_surface(surface), m_colour(colour), m_x(surface.Width()), m_y(surface.Height())
    {
    }
    ~TPathPlotter() { flush(); }
    TPathPlotter(const TPathPlotter&) = delete;
    TPathPlotter& operator=(const TPathPlotter&) = delete;

    void plot(float x, float y)
    {
        const std::int32_t px = m_x.pixel(extendedFrom(x));
        const std::int32_t py = m_y.pixel(extendedFrom(y));
        if (px < 0 || py < 0)
            return;
        m_batch[m_count++] = {px, py};
        if (m_count == BatchSize)
            flush();
    }

private:
    static constexpr std::size_t BatchSize = 512;

    void flush()
    {
        if (m_count > 0)
            m_surface.setPixels(std::span<const TPixelPos>(m_batch.data(), m_count), m_colour);
        m_count = 0;
    }

    TSurface& m_surface;
    const TColor m_colour;
    const TViewAxis m_x;
    const TViewAxis m_y;
    std::array<TPixelPos, BatchSize> m_batch;
    std::size_t m_count = 0;
};

} // namespace

TFlight TFlight::launch(const TShot& shot, std::int32_t gunX, std::int32_t gunY)
{
    TFlight f;
    f.rad = roundedToFloat(TExtended(shot.Angle) * 1 / 180 * GamePi);
    f.vy = roundedToFloat(extendedSin(extendedFrom(f.rad)) * -TExtended(shot.Speed) / 100);
    f.vx = roundedToFloat(extendedCos(extendedFrom(f.rad)) * TExtended(shot.Speed) / 100);
    f.x = roundedToFloat(TExtended(gunX));
    f.y = roundedToFloat(TExtended(gunY) - 5);
    return f;
}

TImpact TSpiel::Fire(TShot Shot)
{
    TImpact impact;
    LastShot = Shot;
    if (!isSlotNumber(Shot.Player))
        return impact;

    const TPlayerSlot& gun = Players[Shot.Player];
    TFlight f = TFlight::launch(Shot, gun.X, gun.Y);
    const TExtended push = TFlight::windPush(Shot.Wind);
    const float highestRest = highestRestRow(*this);
    std::int32_t steps = 0;
    while (steps < MaxFlightSteps && !(f.y >= highestRest && atRest(*this, f.x, f.y))) {
        f.pushBy(push);
        f.move();
        ++steps;
    }
    impact.X = f.x;
    impact.Y = f.y;
    impact.Steps = steps;
    // A shell still flying at the bound has left the field for good.
    if (!atRest(*this, f.x, f.y) || !(f.x >= 0 && f.x <= FieldColumns))
        return impact;

    const auto m = static_cast<std::int32_t>(f.x);
    impact.Column = m;
    digCrater(*this, m);
    return impact;
}

namespace {

// Plots a path point by point, each before the shell moves on: up to its resting point
// (which is not plotted), or a fixed number of steps whatever lies there.
void plotPath(const TSpiel& spiel, const TShot& shot, bool toRest, std::int32_t steps)
{
    if (spiel.PaintBox == nullptr || !isSlotNumber(shot.Player))
        return;
    const TPlayerSlot& gun = spiel.Players[shot.Player];
    const TColor colour = SlotColours[shot.Player];
    TFlight f = TFlight::launch(shot, gun.X, gun.Y);
    const TExtended push = TFlight::windPush(shot.Wind);
    const float highestRest = toRest ? highestRestRow(spiel) : 0;
    TPathPlotter plotter(*spiel.PaintBox, colour);
    auto landed = [&] { return toRest && f.y >= highestRest && atRest(spiel, f.x, f.y); };
    for (std::int32_t step = 0; step < steps && !landed(); ++step) {
        f.pushBy(push);
        plotter.plot(f.x, f.y);
        f.move();
    }
}

} // namespace

void TSpiel::DrawFlightPath(TShot Shot) const
{
    plotPath(*this, Shot, true, MaxFlightSteps);
}

void TSpiel::DrawFlightSteps(TShot Shot, std::int32_t Steps) const
{
    plotPath(*this, Shot, true, Steps);
}

void TSpiel::DrawAimHint(TShot Shot) const
{
    plotPath(*this, Shot, false, 30);
}

} // namespace krachberg
