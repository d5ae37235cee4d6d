#include "client/FlightAnimation.h"

#include "model/ViewMapping.h"
#include "toolkit/PaintBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace krachberg {

namespace {

// The flash turns from white-hot over yellow to red as it grows.
constexpr std::array<TColor, 3> ExplosionColours{TColor{255, 255, 160}, TColor{255, 200, 0}, TColor{230, 40, 0}};

// One pixel of shell for every so many pixels of view width, so that the shell is as easy to
// see in a large window as in a small one.
constexpr int ViewPixelsPerShellPixel = 300;

TColor toColour(QRgb rgb)
{
    return TColor{static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                  static_cast<std::uint8_t>(qBlue(rgb))};
}

} // namespace

std::int64_t TFlightAnimation::flightMsFor(std::size_t steps)
{
    const auto ms = static_cast<std::int64_t>(std::ceil(static_cast<double>(steps) * MsPerStep));
    return std::clamp(ms, MinFlightMs, MaxFlightMs);
}

TFlightAnimation::TFlightAnimation(TPaintBox& box, const TSpiel& before, const TShot& shot, std::int32_t ownSlot)
    : m_box(box), m_before(before), m_shot(shot)
{
    m_before.PaintBox = &m_box;
    m_path = flightPath(m_before, m_shot);
    m_impact = restingPoint(m_before, m_shot);
    m_flightMs = flightMsFor(m_path.size());
    m_shellRadius = std::max(1, m_box.Width() / ViewPixelsPerShellPixel);
    m_before.Draw(ownSlot);
    findHitNumbers();
}

// Where the battlefield wrote each hit gun's damage number: centred on the gun's square.
void TFlightAnimation::findHitNumbers()
{
    TSpiel after = m_before;
    after.PaintBox = nullptr;
    after.Fire(m_shot);
    const TViewAxis xAxis(m_box.Width());
    const TViewAxis yAxis(m_box.Height());
    for (std::int32_t slot = 1; slot <= SlotCount; ++slot) {
        const TPlayerSlot& gun = m_before.Players[slot];
        if (!gun.Active || after.Players[slot].Damage <= gun.Damage)
            continue;
        const int left = xAxis.edge(gun.X - 5);
        const int right = xAxis.edge(gun.X + 5);
        const int top = yAxis.edge(gun.Y - 5);
        const int bottom = yAxis.edge(gun.Y + 5);
        const std::string number = std::to_string(gun.Damage);
        const int width = m_box.textWidth(number);
        const int height = m_box.textHeight(number);
        m_hitNumbers.push_back(
            {left + (right - left) / 2 - width / 2, top + (bottom - top) / 2 - height / 2, width, height});
    }
}

TFlightAnimation::TPhase TFlightAnimation::frameAt(std::int64_t elapsedMs)
{
    if (m_phase == TPhase::Done)
        return m_phase;
    // A clock never runs back; a frame asked for an earlier time shows the latest one again.
    elapsedMs = std::max(elapsedMs, m_latestMs);
    m_latestMs = elapsedMs;
    if (elapsedMs < m_flightMs) {
        const double part = static_cast<double>(std::max<std::int64_t>(elapsedMs, 0)) / static_cast<double>(m_flightMs);
        const auto points = std::min(m_path.size(), static_cast<std::size_t>(std::ceil(part * static_cast<double>(m_path.size()))));
        showPath(points);
        return m_phase;
    }
    if (m_phase == TPhase::Flight) {
        showPath(m_path.size());
        hideShell();
        m_phase = TPhase::Explosion;
    }
    const std::int64_t sinceImpact = elapsedMs - m_flightMs;
    if (sinceImpact >= ExplosionMs) {
        m_phase = TPhase::Done;
        return m_phase;
    }
    showExplosion(sinceImpact);
    return m_phase;
}

// The path pixels fall where DrawFlightPath puts them; the shell covers the newest one.
void TFlightAnimation::showPath(std::size_t points)
{
    if (points <= m_shown && !m_covered.empty())
        return;
    hideShell();
    const TViewAxis xAxis(m_box.Width());
    const TViewAxis yAxis(m_box.Height());
    std::vector<TPixelPos> pixels;
    pixels.reserve(points - std::min(points, m_shown));
    for (std::size_t i = m_shown; i < points; ++i) {
        const std::int32_t px = xAxis.pixel(m_path[i].X);
        const std::int32_t py = yAxis.pixel(m_path[i].Y);
        if (px >= 0 && py >= 0)
            pixels.push_back({px, py});
    }
    m_box.setPixels(pixels, SlotColours[m_shot.Player]);
    m_shown = std::max(m_shown, points);
    if (m_shown > 0)
        showShell(m_shown - 1);
}

void TFlightAnimation::hideShell()
{
    for (const TCovered& c : m_covered)
        m_box.setPixel(c.x, c.y, toColour(c.rgb));
    m_covered.clear();
}

void TFlightAnimation::showShell(std::size_t point)
{
    const std::int32_t cx = TViewAxis(m_box.Width()).pixel(m_path[point].X);
    const std::int32_t cy = TViewAxis(m_box.Height()).pixel(m_path[point].Y);
    if (cx < 0 || cy < 0)
        return;
    const QImage& shown = m_box.image();
    std::vector<TPixelPos> pixels;
    for (int y = cy - m_shellRadius; y <= cy + m_shellRadius; ++y)
        for (int x = cx - m_shellRadius; x <= cx + m_shellRadius; ++x) {
            if (x < 0 || y < 0 || x >= shown.width() || y >= shown.height())
                continue;
            m_covered.push_back({x, y, shown.pixel(x, y)});
            pixels.push_back({x, y});
        }
    m_box.setPixels(pixels, ShellColour);
}

// A flash that grows from the resting point to the crater's size, in world units like the
// crater, so that it stretches with the view as the landscape does.
void TFlightAnimation::showExplosion(std::int64_t sinceImpactMs)
{
    const double part = static_cast<double>(sinceImpactMs + 1) / static_cast<double>(ExplosionMs);
    const double radius = std::max(0.5, part * ExplosionRadius);
    const TColor colour = ExplosionColours[std::min<std::size_t>(
        ExplosionColours.size() - 1, static_cast<std::size_t>(part * static_cast<double>(ExplosionColours.size())))];
    const double perX = static_cast<double>(m_box.Width()) / FieldColumns;
    const double perY = static_cast<double>(m_box.Height()) / BottomRow;
    const double cx = m_impact.X * perX;
    const double cy = m_impact.Y * perY;
    const double rx = radius * perX;
    const double ry = radius * perY;
    std::vector<TPixelPos> pixels;
    const auto ellipse = [&pixels](double cx, double cy, double rx, double ry) {
        for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
            for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
                const double dx = (x + 0.5 - cx) / rx;
                const double dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1)
                    pixels.push_back({x, y});
            }
    };
    ellipse(cx, cy, rx, ry);
    // Over the damage number of a gun it hits, which would otherwise stand in the middle of
    // the flash: grown to its full size, the flash covers the number's whole cell (an
    // ellipse through the corners of a rectangle has semi-axes sqrt(2) times the halves).
    const double cover = std::max(0.5, part * std::numbers::sqrt2);
    for (const TCell& cell : m_hitNumbers)
        ellipse(cell.left + cell.width / 2.0, cell.top + cell.height / 2.0, cover * (cell.width / 2.0 + 1),
                cover * (cell.height / 2.0 + 1));
    m_box.setPixels(pixels, colour);
}

} // namespace krachberg
