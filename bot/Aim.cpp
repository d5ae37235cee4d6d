#include "bot/Aim.h"

#include "bot/BotDefaults.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace krachberg {

namespace {

// The coarse grid: 37 angles by 21 speeds. A step of 5 in speed moves a long shot by up to
// about 45 columns, so the grid alone rarely hits; it only has to land near enough for the
// regions around its best points to contain the hit.
constexpr std::int32_t CoarseStep = 5;
constexpr std::size_t RegionCount = 16;
// Around a coarse point every angle and speed up to this far is tried; with the step of 5
// the regions of neighbouring points meet.
constexpr std::int32_t RegionRadius = 2;
constexpr std::int32_t MaxClimbMoves = 64;
// A search takes about 1,300 flights; a flight takes at most about 16 microseconds (a vertical
// shot at speed 100). The bound keeps a search that climbs unusually long below 50 ms.
constexpr std::int32_t MaxFlights = 2500;

bool isLivingOpponent(const TSpiel& spiel, std::int32_t slot, std::int32_t player)
{
    const TPlayerSlot& p = spiel.Players[slot];
    return slot != player && isInPlay(p);
}

struct TCandidate {
    std::int32_t angle = 0;
    std::int32_t speed = 0;
    TShotOutcome outcome;
};

// Every candidate is flown at most once: neighbouring regions and climbs overlap.
class TSearch {
public:
    TSearch(const TSpiel& spiel, std::int32_t player)
        : m_spiel(spiel), m_player(player), m_known((MaxAimAngle + 1) * (MaxAimSpeed + 1))
    {
    }

    TCandidate at(std::int32_t angle, std::int32_t speed)
    {
        assert(angle >= 0 && angle <= MaxAimAngle && speed >= 0 && speed <= MaxAimSpeed &&
               "candidates stay within the aiming range");
        std::optional<TShotOutcome>& known = m_known[angle * (MaxAimSpeed + 1) + speed];
        if (!known) {
            known = evaluate(m_spiel, MakeShot(m_player, angle, speed, m_spiel.Wind));
            ++m_flights;
        }
        TCandidate c{angle, speed, *known};
        if (!m_hasBest || isBetter(c.outcome, m_best.outcome)) {
            m_best = c;
            m_hasBest = true;
        }
        return c;
    }

    const TCandidate& best() const { return m_best; }
    bool spent() const { return m_flights >= MaxFlights; }

private:
    const TSpiel& m_spiel;
    std::int32_t m_player;
    std::vector<std::optional<TShotOutcome>> m_known;
    TCandidate m_best;
    bool m_hasBest = false;
    std::int32_t m_flights = 0;
};

// Every angle and speed around the centre; returns the best of them.
TCandidate searchRegion(TSearch& search, const TCandidate& centre)
{
    TCandidate best = centre;
    for (std::int32_t a = centre.angle - RegionRadius; a <= centre.angle + RegionRadius; ++a) {
        for (std::int32_t s = centre.speed - RegionRadius; s <= centre.speed + RegionRadius; ++s) {
            if (a < 0 || a > MaxAimAngle || s < 0 || s > MaxAimSpeed)
                continue;
            const TCandidate c = search.at(a, s);
            if (isBetter(c.outcome, best.outcome))
                best = c;
        }
    }
    return best;
}

// Moves to the best candidate around the current one as long as that is better.
void climb(TSearch& search, TCandidate from)
{
    for (std::int32_t moves = 0; moves < MaxClimbMoves && !search.spent(); ++moves) {
        const TCandidate to = searchRegion(search, from);
        if (to.angle == from.angle && to.speed == from.speed)
            return;
        from = to;
    }
}

} // namespace

bool isBetter(const TShotOutcome& a, const TShotOutcome& b)
{
    if (a.selfDamage != b.selfDamage)
        return a.selfDamage < b.selfDamage;
    if (a.opponentDamage != b.opponentDamage)
        return a.opponentDamage > b.opponentDamage;
    return a.miss < b.miss;
}

TShotOutcome evaluate(const TSpiel& spiel, const TShot& shot)
{
    TShotOutcome outcome;
    if (!isSlotNumber(shot.Player))
        return outcome;
    TSpiel trial = spiel;
    trial.PaintBox = nullptr;
    const TImpact impact = trial.Fire(shot);

    outcome.selfDamage = trial.Players[shot.Player].Damage - spiel.Players[shot.Player].Damage;
    outcome.miss = std::numeric_limits<float>::infinity();
    for (std::int32_t j = 1; j <= SlotCount; ++j) {
        if (!isLivingOpponent(spiel, j, shot.Player))
            continue;
        outcome.opponentDamage += trial.Players[j].Damage - spiel.Players[j].Damage;
        // A gun in column X is hit hardest by a shell resting in X <= x < X + 1.
        const float miss = std::fabs(impact.X - (static_cast<float>(spiel.Players[j].X) + 0.5f));
        outcome.miss = std::min(outcome.miss, miss);
    }
    return outcome;
}

TShot findBestShot(const TSpiel& spiel, std::int32_t player)
{
    if (!isSlotNumber(player))
        return MakeShot(player, 90, 0, spiel.Wind);

    TSearch search(spiel, player);
    std::vector<TCandidate> coarse;
    for (std::int32_t a = 0; a <= MaxAimAngle; a += CoarseStep)
        for (std::int32_t s = 0; s <= MaxAimSpeed; s += CoarseStep)
            coarse.push_back(search.at(a, s));

    const std::size_t regions = std::min(RegionCount, coarse.size());
    std::partial_sort(coarse.begin(), coarse.begin() + regions, coarse.end(),
                      [](const TCandidate& a, const TCandidate& b) {
                          return isBetter(a.outcome, b.outcome);
                      });
    for (std::size_t i = 0; i < regions; ++i)
        climb(search, coarse[i]);

    const TCandidate& best = search.best();
    return MakeShot(player, best.angle, best.speed, spiel.Wind);
}

// Level 1 is for beginners: with 9 its first shot hits about one time in six to seven
// (bench_bot_levels: 6 hit one time in five).
std::int32_t aimError(std::int32_t level)
{
    if (level >= BestBotLevel)
        return 0;
    if (level == 2)
        return 2;
    return 9;
}

bool waitsReactionTime(std::int32_t level, TGameMode gameMode)
{
    return level < 3 && gameMode == TGameMode::FireTogether;
}

// A different stream from the aim error's, which the same seed starts.
TReactionTime::TReactionTime(std::uint32_t seed) : m_random(seed ^ 0x5eac7u) {}

std::int32_t TReactionTime::nextMs()
{
    const auto half = static_cast<std::uint32_t>((MaxReactionMs - MinReactionMs) / 2 + 1);
    return MinReactionMs + static_cast<std::int32_t>(m_random() % half) + static_cast<std::int32_t>(m_random() % half);
}

TAimer::TAimer(std::int32_t level, std::uint32_t seed) : m_level(level), m_random(seed) {}

TShot TAimer::aim(const TSpiel& spiel, std::int32_t player)
{
    TShot shot = findBestShot(spiel, player);
    const std::int32_t error = aimError(m_level);
    if (error == 0)
        return shot;
    // A plain modulo instead of a distribution: the standard leaves the distributions'
    // algorithms open, and a seed should give the same shots with every library.
    const auto span = static_cast<std::uint32_t>(2 * error + 1);
    const auto draw = [&] { return static_cast<std::int32_t>(m_random() % span) - error; };
    const std::int32_t angleError = draw();
    const std::int32_t speedError = draw();
    shot.Angle = std::clamp(shot.Angle + angleError, 0, MaxAimAngle);
    shot.Speed = std::clamp(shot.Speed + speedError, 0, MaxAimSpeed);
    return shot;
}

} // namespace krachberg
