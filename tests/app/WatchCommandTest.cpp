// Watching from the command line: the options of spectators, and --watch against a host
// that is not there.
#include "app/Options.h"
#include "tests/support/Program.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krachberg;

TEST(WatchOptions, SpectatorOptionsAreTakenWhereTheyBelongAndRefusedElsewhere)
{
    const TParseResult watch = parseOptions({"--watch", "kellerpc:5000", "--watch-port", "6000"});
    EXPECT_EQ(watch.error, "");
    EXPECT_EQ(watch.options.mode, TRunMode::Watch);
    EXPECT_EQ(watch.options.watchAddress, "kellerpc:5000");
    // Compared as an optional, so that a port of 0 that was given, as in the next case, stays
    // different from no port at all.
    EXPECT_EQ(watch.options.watchPort, std::optional<std::uint16_t>(6000));

    // 0 for the port and 1000 for the spectators are ends of their ranges; 1001 is refused in the
    // table below.
    const TParseResult server = parseOptions({"--server", "--watch-port", "0", "--max-spectators", "1000"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.watchPort, std::optional<std::uint16_t>(0));
    EXPECT_EQ(server.options.maxSpectators, 1000);
    EXPECT_EQ(parseOptions({"--server"}).options.watchPort, std::nullopt) << "the game's port + 1";
    EXPECT_EQ(parseOptions({"--server"}).options.maxSpectators, 50);
    // Without a mode the options go to the lobby, which can host as well. 0 spectators is a valid
    // number and must not turn into the default of 50.
    const TParseResult lobby = parseOptions({"--watch-port", "7000", "--max-spectators", "0"});
    EXPECT_EQ(lobby.error, "");
    EXPECT_EQ(lobby.options.mode, TRunMode::Lobby);
    EXPECT_EQ(lobby.options.maxSpectators, 0);

    struct TCase {
        std::vector<std::string> args;
        std::string error;
    };
    // The values in the rows about a wrong mode are valid in themselves, so the message can only
    // come from the mode. An empty address after --watch counts as none.
    for (const TCase& c : {
             TCase{{"--watch", "h", "--nick", "x"}, "--nick does not work with --watch"},
             TCase{{"--watch", "h", "--server"}, "--watch cannot be combined with --server, --bot, --list, --replay or --export"},
             TCase{{"--watch", "h", "--max-spectators", "3"}, "--max-spectators does not work with --watch"},
             TCase{{"--bot", "h", "--watch-port", "3"}, "--watch-port does not work with --bot"},
             TCase{{"--bot", "h", "--max-spectators", "3"}, "--max-spectators does not work with --bot"},
             TCase{{"--list", "--watch-port", "3"}, "--watch-port does not work with --list"},
             TCase{{"--server", "--max-spectators", "1001"}, "--max-spectators needs a number 0..1000"},
             TCase{{"--server", "--watch-port", "65536"}, "--watch-port needs a port number 0..65535"},
             TCase{{"--watch", ""}, "--watch needs a host's address"},
         }) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        EXPECT_EQ(parseOptions(c.args).error, c.error);
    }
}

// Nobody listens on the spectators' port: one German line, as a player's join says it, and
// status 1; the window does not stay.
TEST(WatchCommand, WatchingAStoppedHostSaysSoInOneLine)
{
    // Listening on port 0 lets the system pick a free port. Once the server is closed, nobody
    // listens there and a connection is refused at once, with no wait for a timeout.
    QTcpServer stopped;
    ASSERT_TRUE(stopped.listen(QHostAddress::LocalHost, 0));
    // Must be read before close(), since a server that is not listening reports port 0.
    const quint16 watchPort = stopped.serverPort();
    stopped.close();

    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform lets the program run on a machine without a display.
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The address names the game's port, and the program looks for spectators one above it when no
    // --watch-port is given. With 40001 as the closed port the argument says 40000, and the
    // message must name 40001.
    test::TProgram watch({QStringLiteral("--watch"), QStringLiteral("127.0.0.1:%1").arg(watchPort - 1)},
                         test::environment(variables));
    // The exit code and the complete error output can be relied on only after the program has
    // ended.
    ASSERT_TRUE(watch.waitFinished());
    EXPECT_EQ(watch.exitCode(), 1);
    // Other lines may appear on the error output, such as warnings from Qt, so only those
    // containing the program's prefix are counted.
    const QStringList lines = watch.errorOutput().split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .filter(QStringLiteral("krachberg:"));
    // An assertion that ends the test, because lines[0] below must not be read from an empty list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("krachberg: Keine Verbindung zu 127.0.0.1:%1: abgelehnt.").arg(watchPort));
}

// An invitation link names the game as its address does; a link that does not parse and a
// code (whose host may be reached only through the relay, which carries no spectators) are
// refused in one German line with status 2, before any window opens.
TEST(WatchCommand, ALinkIsWatchedAsItsAddressAndACodeOrABadLinkIsRefused)
{
    QTcpServer stopped;
    ASSERT_TRUE(stopped.listen(QHostAddress::LocalHost, 0));
    const quint16 watchPort = stopped.serverPort();
    stopped.close();

    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    struct TCase {
        QString target;
        int exitCode;
        QString line;
    };
    // The first row gets as far as connecting and fails there with status 1, with the same step
    // from the game's port to the one above it. The other two fail on the text of the target and
    // end with status 2. In the last row the port is followed by more text, which makes the whole
    // link invalid.
    for (const TCase& c :
         {TCase{QStringLiteral("krachberg://127.0.0.1:%1").arg(watchPort - 1), 1,
                QStringLiteral("krachberg: Keine Verbindung zu 127.0.0.1:%1: abgelehnt.").arg(watchPort)},
          TCase{QStringLiteral("krachberg://K7M2-QX9P@127.0.0.1"), 2,
                QStringLiteral("krachberg: --watch: Zuschauen geht nur mit der Adresse des Spiels, nicht mit einem "
                               "Einladungscode.")},
          TCase{QStringLiteral("krachberg://127.0.0.1:5000;rm"), 2, QStringLiteral("krachberg: --watch: Die Einladung ist ungültig")}}) {
        SCOPED_TRACE(c.target.toStdString());
        test::TProgram watch({QStringLiteral("--watch"), c.target}, test::environment(variables));
        ASSERT_TRUE(watch.waitFinished());
        EXPECT_EQ(watch.exitCode(), c.exitCode);
        const QStringList lines = watch.errorOutput().split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .filter(QStringLiteral("krachberg:"));
        ASSERT_EQ(lines.size(), 1);
        // Only the beginning is compared, as the message about an invalid invitation may go on
        // after these words.
        EXPECT_TRUE(lines[0].startsWith(c.line)) << lines[0].toStdString();
    }
}
