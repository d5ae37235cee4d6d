// How well each computer player level shoots: on many generated landscapes a gun of the level
// fires at one gun that stands still and never fires back, until that gun is out. Prints per
// level how often the first shot hits (damages the target at all) and how many shots a
// knock-out takes, taking turns (36 for a direct hit) and firing together (6). The first shots
// are counted on many more landscapes than the knock-outs, which take a hundred shots and more
// at level 1.
//
//   bench_bot_levels [LANDSCAPES]     default 30 for the knock-outs, ten times as many first shots
#include "bot/Aim.h"
#include "model/Random.h"

#include <cstdio>
#include <cstdlib>

using namespace krachberg;

namespace {

// A shooter that has not knocked its target out after so many shots gives up; it counts
// as a game without a knock-out.
constexpr int MaxShots = 200;
constexpr int DefaultLandscapes = 30;
constexpr int FirstShotLandscapesPerGame = 10;

struct TLevelFigures {
    int games = 0;
    int knockOuts = 0;
    long shotsToKnockOut = 0;
};

// The winds of the game go on drawing from the generator of its landscape.
TSpiel landscape(TRandom& generator, TGameMode gameMode)
{
    TSpiel spiel;
    spiel.NewLandscape(generator);
    spiel.AddPlayer();
    spiel.AddPlayer();
    spiel.GameMode = gameMode;
    return spiel;
}

bool firstShotHits(std::int32_t level, std::uint32_t seed)
{
    TRandom generator(seed);
    TSpiel spiel = landscape(generator, TGameMode::TakeTurns);
    TAimer aimer(level, seed);
    spiel.Fire(aimer.aim(spiel, 1));
    return spiel.Players[2].Damage > 0;
}

// One game: slot 1 of the level against slot 2, on the landscape of the seed.
void play(std::int32_t level, std::uint32_t seed, TGameMode gameMode, TLevelFigures& figures)
{
    TRandom generator(seed);
    TSpiel spiel = landscape(generator, gameMode);
    TAimer aimer(level, seed);
    ++figures.games;
    for (int shot = 1; shot <= MaxShots; ++shot) {
        spiel.Fire(aimer.aim(spiel, 1));
        if (spiel.Players[2].Damage >= OutDamage) {
            ++figures.knockOuts;
            figures.shotsToKnockOut += shot;
            return;
        }
        if (spiel.Players[1].Damage >= OutDamage)
            return;
        spiel.ChangeWind(generator);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int landscapes = argc > 1 ? std::atoi(argv[1]) : DefaultLandscapes;
    std::printf("| level | aim error | first-shot hits | shots per knock-out, taking turns | shots per knock-out, "
                "firing together |\n|---|---|---|---|---|\n");
    for (std::int32_t level = 1; level <= 3; ++level) {
        TLevelFigures turns;
        TLevelFigures together;
        int firstShots = 0;
        int firstHits = 0;
        for (int i = 0; i < landscapes * FirstShotLandscapesPerGame; ++i) {
            ++firstShots;
            firstHits += firstShotHits(level, static_cast<std::uint32_t>(5000 + i)) ? 1 : 0;
        }
        for (int i = 0; i < landscapes; ++i) {
            const auto seed = static_cast<std::uint32_t>(1000 + i);
            play(level, seed, TGameMode::TakeTurns, turns);
            play(level, seed, TGameMode::FireTogether, together);
        }
        auto perKnockOut = [](const TLevelFigures& f) {
            return f.knockOuts > 0 ? static_cast<double>(f.shotsToKnockOut) / f.knockOuts : 0.0;
        };
        std::printf("| %d | ±%d | %d of %d (1 in %.1f) | %.1f (%d of %d knocked out) | %.1f (%d of %d knocked out) |\n",
                    level, aimError(level), firstHits, firstShots,
                    firstHits > 0 ? static_cast<double>(firstShots) / firstHits : 0.0, perKnockOut(turns),
                    turns.knockOuts, turns.games, perKnockOut(together), together.knockOuts, together.games);
    }
    return 0;
}
