#include "model/Spiel.h"

#include "model/Crater.h"
#include "model/Flight.h"
#include "model/Surface.h"
#include "model/ViewMapping.h"

#include <cmath>
#include <cstdlib>

namespace krachberg {

namespace {

// This game's pi, as the extended number nearest to 3.1415927.
constexpr long double GamePi = 3.1415927L;

void Plot(TSurface& surface, float x, float y, TColor colour)
{
    const std::int32_t px = ViewPixel(surface.Width(), x);
    const std::int32_t py = ViewPixel(surface.Height(), y);
    if (px < 0 || py < 0)
        return;
    surface.SetPixel(px, py, colour);
}

} // namespace

TFlight TFlight::Launch(const TShot& shot, std::int32_t gunX, std::int32_t gunY)
{
    TFlight f;
    f.rad = static_cast<float>(static_cast<long double>(shot.Angle) * 1 / 180 * GamePi);
    f.vy = static_cast<float>(std::sin(static_cast<long double>(f.rad)) *
                              -static_cast<long double>(shot.Speed) / 100);
    f.vx = static_cast<float>(std::cos(static_cast<long double>(f.rad)) *
                              static_cast<long double>(shot.Speed) / 100);
    f.x = static_cast<float>(static_cast<long double>(gunX));
    f.y = static_cast<float>(static_cast<long double>(gunY) - 5);
    return f;
}

TImpact TSpiel::Fire(TShot Shot)
{
    TImpact impact;
    LastShot = Shot;
    if (!IsSlotNumber(Shot.Player))
        return impact;

    const TPlayerSlot& gun = Players[Shot.Player];
    TFlight f = TFlight::Launch(Shot, gun.X, gun.Y);
    std::int32_t steps = 0;
    while (steps < MaxFlightSteps && !AtRest(*this, f.x, f.y)) {
        f.Push(Shot.Wind);
        f.Move();
        ++steps;
    }
    impact.X = f.x;
    impact.Y = f.y;
    impact.Steps = steps;
    // A shell still flying at the bound has left the field for good.
    if (!AtRest(*this, f.x, f.y) || !(f.x >= 0 && f.x <= FieldColumns))
        return impact;

    const auto m = static_cast<std::int32_t>(f.x);
    impact.Column = m;
    digCrater(*this, m);
    return impact;
}

namespace {

// Plots a path point by point, each before the shell moves on: up to its resting point
// (which is not plotted), or a fixed number of steps whatever lies there.
void PlotPath(const TSpiel& spiel, const TShot& shot, bool toRest, std::int32_t steps)
{
    if (spiel.PaintBox == nullptr || !IsSlotNumber(shot.Player))
        return;
    const TPlayerSlot& gun = spiel.Players[shot.Player];
    const TColor colour = SlotColours[shot.Player];
    TFlight f = TFlight::Launch(shot, gun.X, gun.Y);
    for (std::int32_t step = 0; step < steps && !(toRest && AtRest(spiel, f.x, f.y)); ++step) {
        f.Push(shot.Wind);
        Plot(*spiel.PaintBox, f.x, f.y, colour);
        f.Move();
    }
}

} // namespace

void TSpiel::DrawFlightPath(TShot Shot) const
{
    PlotPath(*this, Shot, true, MaxFlightSteps);
}

void TSpiel::DrawAimHint(TShot Shot) const
{
    PlotPath(*this, Shot, false, 30);
}

} // namespace krachberg
