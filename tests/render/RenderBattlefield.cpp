// Renders a typical battlefield into the two pictures of the README: the host's view and a
// player's view, at the sizes of the lobby's and the player window's battlefield.
//
// Usage: render_battlefield [output directory, default docs]

#include "model/Random.h"
#include "model/Spiel.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"
#include "tests/support/ShotAt.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

using namespace krachberg;

namespace {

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

    TRandom generator(7);
    TSpiel game;
    game.NewLandscape(generator);
    for (int i = 0; i < 4; ++i)
        game.AddPlayer();
    game.GameMode = TGameMode::TakeTurns;
    game.Players[2].Damage = 64;
    game.Players[3].Damage = 9;
    game.Players[4].Damage = OutDamage;
    game.Turn = 1;
    game.Fire(shotAt(game, 1, 3, 2));
    game.NextTurn(generator);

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
