#include "app/Modes.h"

#include "model/Spiel.h"
#include "protocol/Coordination.h"
#include "protocol/Discovery.h"
#include "toolkit/GameSearch.h"
#include "toolkit/HostAndPort.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTcpSocket>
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

// A public game of a coordinator in the same format, the code in place of the address and
// direct or relay in place of the port.
QString listLine(const TListedGame& listed)
{
    const TListedGameInfo& g = listed.game;
    return QStringList{formatInvitationCode(listed.code),
                       listed.direct ? QStringLiteral("direct") : QStringLiteral("relay"),
                       g.gameMode == TGameMode::FireTogether ? QStringLiteral("together") : QStringLiteral("turns"),
                       QString::number(g.players),
                       QString::number(g.free),
                       g.running ? QStringLiteral("running") : QStringLiteral("waiting"),
                       g.name}
        .join(QLatin1Char('\t'));
}

// `--list --coordinator HOST`: the coordinator's public games, asked once.
int listCoordinator(const TOptions& options)
{
    const std::optional<THostAndPort> where =
        parseHostAndPort(QString::fromStdString(options.coordinator), DefaultCoordinatorPort);
    if (!where) {
        std::fprintf(stderr, "krachberg: --coordinator needs an address that can be read\n");
        return 2;
    }
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    TLineReader reader;
    QList<TListedGame> games;
    QString failure;
    bool ended = false;
    QObject::connect(&socket, &QTcpSocket::connected, &socket,
                     [&socket] { socket.write(coordinationLine(TListRequest{})); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
        reader.append(socket.readAll());
        while (!ended) {
            const std::optional<QByteArray> line = reader.nextLine();
            if (!line)
                break;
            const std::optional<TFromCoordinator> message = parseFromCoordinator(*line);
            if (message && std::holds_alternative<TListedGame>(*message)) {
                games.append(std::get<TListedGame>(*message));
                continue;
            }
            ended = true;
            if (!message || !std::holds_alternative<TListEnd>(*message))
                failure = QStringLiteral("the coordinator refused the list");
            QCoreApplication::quit();
        }
        if (reader.overflowed()) {
            failure = QStringLiteral("the coordinator sent a line that is too long");
            QCoreApplication::quit();
        }
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, [&] {
        if (ended)
            return;
        failure = QStringLiteral("cannot reach the coordinator: ") + socket.errorString();
        QCoreApplication::quit();
    });
    QTimer::singleShot(options.listTimeoutS * 1000, &socket, [&] {
        if (!ended)
            failure = QStringLiteral("the coordinator did not answer in time");
        QCoreApplication::quit();
    });
    const QHostAddress literal(where->host);
    if (!literal.isNull())
        socket.connectToHost(literal, where->port);
    else
        socket.connectToHost(where->host, where->port);
    QCoreApplication::exec();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "krachberg: %s\n", failure.toUtf8().constData());
        return 1;
    }
    for (const TListedGame& listed : games)
        std::fputs(listLine(listed).toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

int runList(int argc, char** argv, const TOptions& options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Krachberg"));
    if (!options.coordinator.empty())
        return listCoordinator(options);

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
