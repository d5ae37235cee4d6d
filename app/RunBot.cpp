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

    // The port, the seed and the coordinator are the command line's for every mode.
    TBotOptions botOptions = options.bot;
    botOptions.coordinator = QString::fromStdString(options.coordinator);
    botOptions.port = options.port;
    botOptions.seed = options.seed ? *options.seed : std::random_device{}();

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
