// Renders a typical battlefield into the two pictures of the README: the host's view and a
// player's view, at the sizes of the lobby's and the player window's battlefield.
//
// Usage: render_battlefield [output directory, default docs]

#include "model/Random.h"
#include "model/Spiel.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

using namespace krachberg;

namespace {

// A shot of `shooter` from the aiming ranges that comes down at most two columns from
// `target`, found by trying the angles and speeds in order on a copy of the game.
TShot shotAt(const TSpiel& game, std::int32_t shooter, std::int32_t target)
{
    for (std::int32_t speed = 30; speed <= 100; ++speed)
        for (std::int32_t angle = 20; angle <= 160; ++angle) {
            TSpiel trial = game;
            const TShot shot = MakeShot(shooter, angle, speed, game.Wind);
            const TImpact impact = trial.Fire(shot);
            if (impact.Column >= 0 && std::abs(impact.Column - game.Players[target].X) <= 2)
                return shot;
        }
    return MakeShot(shooter, 45, 50, game.Wind);
}

bool save(TPaintBox& box, const QString& path)
{
    if (box.image().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));

    SeedRandom(7);
    TSpiel game;
    game.NewLandscape();
    for (int i = 0; i < 4; ++i)
        game.AddPlayer();
    game.GameMode = 0;
    game.Players[2].Damage = 64;
    game.Players[3].Damage = 9;
    game.Players[4].Damage = 100;
    game.Turn = 1;
    game.Fire(shotAt(game, 1, 3));
    game.NextTurn();

    TPaintBox host;
    host.setFont(msSansSerifFont());
    host.resize(289, 161);
    game.PaintBox = &host;
    game.Draw(0);

    TPaintBox player;
    player.setFont(arialFont());
    player.resize(458, 272);
    game.PaintBox = &player;
    game.Draw(3);

    const bool written = save(host, out.filePath("battlefield-host.png")) &&
                         save(player, out.filePath("battlefield-player.png"));
    return written ? EXIT_SUCCESS : EXIT_FAILURE;
}
