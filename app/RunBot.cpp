#include "app/Modes.h"

#include "app/LogLine.h"
#include "bot/Bot.h"
#include "toolkit/ErrorReport.h"

#include <QCoreApplication>

#include <cstdio>
#include <random>

namespace krachberg {

int runBot(int argc, char** argv, const TOptions& options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Krachberg"));

    TBotOptions botOptions;
    botOptions.address = QString::fromStdString(options.botAddress);
    botOptions.coordinator = QString::fromStdString(options.coordinator);
    botOptions.port = options.port;
    botOptions.nick = QString::fromUtf8(options.nick);
    botOptions.level = options.level;
    botOptions.start = options.start;
    botOptions.delayMs = options.delayMs;
    botOptions.games = options.games;
    botOptions.seed = options.seed ? *options.seed : std::random_device{}();
    botOptions.reconnectS = options.reconnectS;

    TBot bot(botOptions);
    QObject::connect(&bot, &TBot::logLine, &app, [](const QString& line) { printLine(stdout, line); });
    QObject::connect(&bot, &TBot::finished, &app, [] { QCoreApplication::exit(0); });
    // Without a connection there is nothing left to do: a host that cannot be reached ends
    // the computer player with a failure. Errors once it was connected are only told: the
    // end of a connection ends it (finished), or it tries to come back.
    setErrorSink([&bot](const QString& text) {
        printLine(stderr, QStringLiteral("krachberg: ") + withFullStop(text));
        // Queued, so that the player's line of why it failed still shows.
        if (!bot.hasBeenConnected())
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    });
    bot.open();
    const int status = app.exec();
    setErrorSink({});
    return status;
}

} // namespace krachberg
