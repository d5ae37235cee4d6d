#pragma once

#include "model/Replay.h"
#include "model/Spiel.h"

#include <QRgb>

#include <cstdint>
#include <vector>

namespace krachberg {

class TPaintBox;

// The flight of one shot over the state it was fired on, drawn frame by frame on a paint
// box: the state as it was, the shell moving along its exact path and leaving the path behind
// it, then a short explosion where it comes to rest. Each frame draws only what changed since
// the one before, so a frame costs the same on any size of view. What is shown after the last
// frame (the new state) is the owner's business.
class TFlightAnimation {
public:
    enum class TPhase { Flight, Explosion, Done };

    // The whole flight takes half a millisecond a step: a long shot of 2,000 steps about a
    // second, close to real time ...
    static constexpr double MsPerStep = 0.5;
    // ... but no flight, however long (a shell beside the field falls on for thousands of
    // steps), more than a second, and a short one at least long enough to be seen.
    static constexpr std::int64_t MaxFlightMs = 1000;
    static constexpr std::int64_t MinFlightMs = 200;
    static constexpr std::int64_t ExplosionMs = 350;
    // The explosion's flash grows to the crater's radius, in columns.
    static constexpr std::int32_t ExplosionRadius = 5;
    // Dark, and no slot's colour, so that the shell stands out from every path.
    static constexpr TColor ShellColour{48, 48, 48};

    // Draws `before` as ownSlot sees it and gets the flight of `shot` over it ready.
    TFlightAnimation(TPaintBox& box, const TSpiel& before, const TShot& shot, std::int32_t ownSlot);

    // Draws the frame for the time since the start and says which phase that falls in.
    TPhase frameAt(std::int64_t elapsedMs);

    const TShot& shot() const { return m_shot; }
    const TSpiel& before() const { return m_before; }
    const std::vector<TPathPoint>& path() const { return m_path; }
    // The points of the path drawn so far; the shell is at the last of them.
    std::size_t pointsShown() const { return m_shown; }
    TPhase phase() const { return m_phase; }
    std::int64_t flightMs() const { return m_flightMs; }
    // The shell's square: this many pixels on each side of its point.
    int shellRadius() const { return m_shellRadius; }

    static std::int64_t flightMsFor(std::size_t steps);

private:
    void showPath(std::size_t points);
    void hideShell();
    void showShell(std::size_t point);
    void showExplosion(std::int64_t sinceImpactMs);
    // The damage numbers of the guns the shot hits, whose cells the flash covers too.
    void findHitNumbers();

    TPaintBox& m_box;
    TSpiel m_before;
    TShot m_shot;
    std::vector<TPathPoint> m_path;
    TImpact m_impact;
    std::int64_t m_flightMs = 0;
    std::int64_t m_latestMs = 0;
    std::size_t m_shown = 0;
    TPhase m_phase = TPhase::Flight;
    int m_shellRadius = 1;
    // The pixels the shell covers now, as they were before it came.
    struct TCovered {
        int x;
        int y;
        QRgb rgb;
    };
    std::vector<TCovered> m_covered;
    // The cells of the damage numbers of the guns the shot hits, in pixels.
    struct TCell {
        int left;
        int top;
        int width;
        int height;
    };
    std::vector<TCell> m_hitNumbers;
};

} // namespace krachberg
