#include "model/Replay.h"

#include "model/Flight.h"

namespace krachberg {

std::vector<TPathPoint> flightPath(const TSpiel& spiel, const TShot& shot)
{
    std::vector<TPathPoint> points;
    if (!isSlotNumber(shot.Player))
        return points;
    const TPlayerSlot& gun = spiel.Players[shot.Player];
    TFlight f = TFlight::launch(shot, gun.X, gun.Y);
    const TExtended push = TFlight::windPush(shot.Wind);
    const float highestRest = highestRestRow(spiel);
    for (std::int32_t step = 0; step < MaxFlightSteps && !(f.y >= highestRest && atRest(spiel, f.x, f.y)); ++step) {
        f.pushBy(push);
        points.push_back({f.x, f.y});
        f.move();
    }
    return points;
}

TImpact restingPoint(const TSpiel& spiel, const TShot& shot)
{
    TSpiel trial = spiel;
    trial.PaintBox = nullptr;
    return trial.Fire(shot);
}

namespace {

// The same ground, gun positions and damages.
bool sameField(const TSpiel& a, const TSpiel& b)
{
    if (a.Heights != b.Heights)
        return false;
    for (std::int32_t j = 1; j <= SlotCount; ++j) {
        const TPlayerSlot& p = a.Players[j];
        const TPlayerSlot& q = b.Players[j];
        if (p.X != q.X || p.Y != q.Y || p.Damage != q.Damage)
            return false;
    }
    return true;
}

} // namespace

bool isReplayOf(const TSpiel& before, const TSpiel& after)
{
    const TShot& shot = after.LastShot;
    if (!isSlotNumber(shot.Player))
        return false;
    // A shot that was already there and changed nothing has been shown (a shell beside the
    // field, told again with the next turn or by a second message).
    if (before.LastShot == shot && sameField(before, after))
        return false;
    TSpiel trial = before;
    trial.PaintBox = nullptr;
    trial.Fire(shot);
    return sameField(trial, after);
}

} // namespace krachberg
