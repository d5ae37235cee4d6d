#include "app/Modes.h"

#include "model/Spiel.h"
#include "protocol/Discovery.h"
#include "toolkit/GameSearch.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace krachberg {

namespace {

// A query or its answer may be lost on the way; it is asked again this often while --list
// waits, well within the limit of answers a host gives one sender.
constexpr int ListQueryIntervalMs = 500;

// One line per game, its fields separated by tabs, the name last (it is the only field that
// may hold blanks; it never holds a tab):
//   ADDRESS PORT MODE PLAYERS FREE STATE NAME
// MODE is turns or together, STATE running or waiting.
QString listLine(const TFoundGame& found)
{
    const TGameAnnouncement& g = found.game;
    return QStringList{found.address,
                       QString::number(g.port),
                       g.gameMode == TGameMode::FireTogether ? QStringLiteral("together") : QStringLiteral("turns"),
                       QString::number(g.players),
                       QString::number(g.free),
                       g.running ? QStringLiteral("running") : QStringLiteral("waiting"),
                       g.name}
        .join(QLatin1Char('\t'));
}

} // namespace

int runList(int argc, char** argv, const TOptions& options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Krachberg"));

    TGameSearch search;
    QString why;
    if (!search.open(QHostAddress(QHostAddress::Any), &why)) {
        std::fprintf(stderr, "krachberg: cannot open a UDP socket to look for games: %s\n", why.toUtf8().constData());
        return 1;
    }
    const auto ask = [&search] { search.query(lanQueryTargets(), DiscoveryPort); };
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, &app, ask);
    again.start(ListQueryIntervalMs);
    ask();
    QTimer::singleShot(options.listTimeoutS * 1000, &app, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();

    for (const TFoundGame& found : search.found().games())
        std::fputs(listLine(found).toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace krachberg
