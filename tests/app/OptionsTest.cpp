/*
 * Checks how a command line is turned into options, without starting the program. The tests hand
 * lists of arguments to parseOptions and look at the two parts of the TParseResult that comes
 * back: the error, empty when the line is accepted, and the options with their mode and defaults.
 * Tables of refused lines pin down the wording and the ends of the number ranges, and show that
 * the place of an option in the line does not matter. The text from usageText is searched for
 * option names and also compared with the README in the source tree. No state passes from one test
 * to another, so they can run in any order.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace krachberg;

namespace {

// A braced list at the call becomes the vector. It holds the arguments alone, without the
// program's name in front, since the first string is already read as an option or a link.
TParseResult parse(const std::vector<std::string>& args)
{
    return parseOptions(args);
}

} // namespace

TEST(Options, WithoutArgumentsTheLobbyOpensOnTheGamesPort)
{
    const TParseResult r = parse({});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.options.mode, TRunMode::Lobby);
    EXPECT_EQ(r.options.port, 80);
    // The seed is an optional, so that a line without --seed can be told from one that gives any
    // number, 0 included.
    EXPECT_FALSE(r.options.seed.has_value());
    EXPECT_EQ(r.options.gameMode, TGameMode::TakeTurns);
    EXPECT_EQ(r.options.turnTimeS, 60);
}

TEST(Options, ValuesAreTakenOver)
{
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit number. Reading the seed through a
    // signed 32-bit type would refuse or change it.
    const TParseResult lobby = parse({"--port", "5000", "--seed", "4294967295"});
    EXPECT_EQ(lobby.error, "");
    EXPECT_EQ(lobby.options.mode, TRunMode::Lobby);
    EXPECT_EQ(lobby.options.port, 5000);
    // An empty optional is unequal to every number, so this also proves that the seed was set.
    EXPECT_EQ(lobby.options.seed, 4294967295u);

    // Port 0 is the lower end of the range 0..65535 and must not be mistaken for a port that was
    // not given.
    const TParseResult server = parse({"--server", "--port", "0", "--mode", "together"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.mode, TRunMode::Server);
    EXPECT_EQ(server.options.port, 0);
    EXPECT_EQ(server.options.gameMode, TGameMode::FireTogether);

    // 0 and 86400 (24 * 60 * 60, a day in seconds) are the two ends of the accepted range. One
    // step beyond each, -1 and 86401, is in the table of faulty lines below.
    for (const char* seconds : {"0", "1", "45", "86400"}) {
        SCOPED_TRACE(seconds);
        const TParseResult timed = parse({"--server", "--turn-time", seconds});
        EXPECT_EQ(timed.error, "");
        EXPECT_EQ(timed.options.turnTimeS, std::stoi(seconds));
        EXPECT_EQ(parse({"--turn-time", seconds}).options.mode, TRunMode::Lobby) << "the lobby's host too";
    }

    // --start takes no value, so the --delay after it must be read as the next option. If --start
    // took the word after it, the 0 would be left over as a loose argument.
    const TParseResult bot = parse({"--bot", "127.0.0.1", "--nick", "Ben", "--level", "1", "--start",
                                    "--delay", "0"});
    EXPECT_EQ(bot.error, "");
    EXPECT_EQ(bot.options.mode, TRunMode::Bot);
    EXPECT_EQ(bot.options.bot.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(bot.options.bot.nick, QStringLiteral("Ben"));
    EXPECT_EQ(bot.options.bot.level, 1);
    EXPECT_TRUE(bot.options.bot.start);
    EXPECT_EQ(bot.options.bot.delayMs, 0);
    EXPECT_EQ(bot.options.bot.games, 0) << "plays on unless told";

    // 2147483647 is 2^31 - 1, the largest signed 32-bit number. For --games the next one up,
    // 2147483648, is refused below instead of wrapping to a negative count.
    const TParseResult evening = parse({"--bot", "127.0.0.1", "--games", "2147483647", "--delay", "2147483647"});
    EXPECT_EQ(evening.error, "");
    EXPECT_EQ(evening.options.bot.games, 2147483647);
    EXPECT_EQ(evening.options.bot.delayMs, 2147483647);

    // --help sets the mode even after another valid option.
    EXPECT_EQ(parse({"--port", "1", "--help"}).options.mode, TRunMode::Help);
    EXPECT_EQ(parse({"--version"}).options.mode, TRunMode::Version);
}

TEST(Options, FaultyCommandLinesAreRefused)
{
    // Some rows are wrong in two ways, such as --level 0, which also lacks --bot. This test
    // therefore asks only for some error on one line and leaves the wording to the tests with a
    // message in each row. 80x and 1.5 begin with a valid number: a value must be a number to its
    // last character, so reading the leading digits and stopping there is not enough.
    const std::vector<std::vector<std::string>> faulty = {
        {"--port"},           {"--port", "65536"}, {"--port", "-1"},     {"--port", "80x"},
        {"--port", ""},       {"--seed", "x"},     {"--seed", "-5"},     {"--mode", "both"},
        {"--bot"},            {"--bot", ""},       {"--level", "0"},     {"--level", "4"},
        {"--delay", "-1"},    {"--nick"},          {"--frobnicate"},     {"port"},
        {"--server", "--bot", "127.0.0.1"},
        {"--turn-time"},      {"--turn-time", "-1"}, {"--turn-time", "86401"}, {"--turn-time", "1.5"},
        {"--games"},          {"--games", "0"},    {"--games", "-1"},    {"--games", "x"},
        {"--games", "2147483648"},
    };
    for (const auto& args : faulty) {
        // Shows at most the first two arguments. The size is asked first because rows such as
        // --port alone have no second one; front() needs every row to hold at least one argument.
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : std::string()));
        const TParseResult r = parse(args);
        EXPECT_NE(r.error, "");
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "the error is one line";
    }
}

// Each error says in one line what is wrong; an option of another mode is one of them.
TEST(Options, EachErrorSaysWhatIsWrong)
{
    struct TCase {
        std::vector<std::string> args;
        std::string error;
    };
    // Rows in both orders, such as --mode before and after --bot, expect the same message. Whether
    // an option fits the mode can thus be judged only when the whole line has been read, not at
    // the moment the option is met. In the row --port 80 81 the option takes one value, 80, and 81
    // is left as a loose argument.
    const std::vector<TCase> cases = {
        {{"--frobnicate"}, "unknown option: --frobnicate"},
        {{"-x"}, "unknown option: -x"},
        {{"together"}, "unexpected argument: together (options start with --)"},
        {{"--port", "80", "81"}, "unexpected argument: 81 (options start with --)"},
        {{"--port", "x"}, "--port needs a port number 0..65535"},
        {{"--mode", "both"}, "--mode needs turns or together"},
        {{"--nick", "Ben"}, "--nick works only with --bot"},
        {{"--server", "--nick", "Ben"}, "--nick works only with --bot"},
        {{"--level", "2"}, "--level works only with --bot"},
        {{"--start", "--server"}, "--start works only with --bot"},
        {{"--delay", "5"}, "--delay works only with --bot"},
        {{"--bot", "127.0.0.1", "--mode", "together"}, "--mode does not work with --bot"},
        {{"--mode", "turns", "--bot", "127.0.0.1"}, "--mode does not work with --bot"},
        {{"--bot", "127.0.0.1", "--server"}, "--server and --bot cannot be combined"},
    };
    for (const TCase& c : cases) {
        std::string shown;
        // Joins the arguments for the failure message only; the blank left at the end does no harm
        // there.
        for (const std::string& arg : c.args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(parse(c.args).error, c.error);
    }
}

// The options that belong to several modes work in each of them.
TEST(Options, SharedOptionsWorkInEveryModeTheyBelongTo)
{
    // No option here names a mode, so the line stays with the lobby, and --mode sets how the game
    // is played, not which TRunMode runs.
    const TParseResult lobby = parse({"--mode", "together", "--seed", "3", "--port", "0"});
    EXPECT_EQ(lobby.error, "");
    EXPECT_EQ(lobby.options.mode, TRunMode::Lobby);
    EXPECT_EQ(lobby.options.gameMode, TGameMode::FireTogether) << "the lobby's Spielart";

    const TParseResult server = parse({"--mode", "together", "--server", "--seed", "3"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.gameMode, TGameMode::FireTogether);

    // --seed and --port come before the mode they are used in, so they must be kept when --bot
    // follows.
    const TParseResult bot = parse({"--seed", "3", "--port", "5000", "--bot", "127.0.0.1"});
    EXPECT_EQ(bot.error, "");
    EXPECT_EQ(bot.options.mode, TRunMode::Bot);
    EXPECT_EQ(bot.options.seed, 3u);
    EXPECT_EQ(bot.options.port, 5000);
}

TEST(Options, UsageNamesEveryOptionThatIsUnderstood)
{
    // Each option with the mode it needs, if any.
    const std::vector<std::vector<std::string>> everyOption = {
        {"--port", "1"},  {"--seed", "1"},   {"--server"},        {"--mode", "turns"},
        {"--bot", "1.2.3.4"}, {"--nick", "n", "--bot", "1.2.3.4"}, {"--level", "2", "--bot", "1.2.3.4"},
        {"--start", "--bot", "1.2.3.4"}, {"--delay", "5", "--bot", "1.2.3.4"}, {"--version"}, {"--help"},
        {"--turn-time", "30"}, {"--games", "3", "--bot", "1.2.3.4"},
        {"--record", "games", "--server"}, {"--replay", "a.krb"}, {"--export", "a.krb", "a.gif"},
        {"--size", "10x10", "--export", "a.krb", "a.gif"}, {"--from", "1", "--export", "a.krb", "a.gif"},
        {"--to", "last", "--export", "a.krb", "a.gif"}, {"--max-frames", "5", "--export", "a.krb", "a.gif"},
        {"--record-keep", "5", "--server"}, {"--record-megabytes", "8", "--server"}, {"--log-rate", "0", "--server"},
    };
    const std::string usage = usageText();
    for (const auto& args : everyOption) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(parse(args).error, "");
        // The two blanks in front match the indent of an entry in the usage text. A mention of the
        // option after a single blank, in the middle of a sentence, does not count.
        EXPECT_NE(usage.find("  " + args.front()), std::string::npos);
    }
}

// A host keeps a dropped player's gun for --rejoin-time; a computer player that plays a number
// of games comes back after a break unless told otherwise, one that plays on does not.
TEST(Options, RejoinTimeAndReconnect)
{
    EXPECT_EQ(parse({}).options.rejoinTimeS, 90);
    EXPECT_EQ(parse({"--server"}).options.rejoinTimeS, 90);
    // 0 is a value of its own here and must not fall back to the default of 90; 86400 is the upper
    // end of the range.
    for (const char* seconds : {"0", "2", "86400"}) {
        SCOPED_TRACE(seconds);
        const TParseResult server = parse({"--server", "--rejoin-time", seconds});
        EXPECT_EQ(server.error, "");
        EXPECT_EQ(server.options.rejoinTimeS, std::stoi(seconds));
        EXPECT_EQ(parse({"--rejoin-time", seconds}).options.mode, TRunMode::Lobby) << "the lobby's host too";
    }

    struct TReconnectCase {
        std::vector<std::string> args;
        std::int32_t seconds;
    };
    // Without --reconnect the expected value is 90, with --games and without it. A given value
    // replaces it, 0 included, and it makes no difference whether --reconnect comes before --bot
    // or after --games.
    for (const TReconnectCase& c : {TReconnectCase{{"--bot", "1.2.3.4"}, 90},
                                    TReconnectCase{{"--bot", "1.2.3.4", "--games", "1"}, 90},
                                    TReconnectCase{{"--bot", "1.2.3.4", "--games", "1", "--reconnect", "0"}, 0},
                                    TReconnectCase{{"--reconnect", "0", "--bot", "1.2.3.4", "--games", "3"}, 0},
                                    TReconnectCase{{"--bot", "1.2.3.4", "--reconnect", "20"}, 20}}) {
        // The trace is a number made from the row: a hundred for each argument plus the seconds.
        // Two arguments and 90 seconds show as 290, four and 90 as 490; the two rows with six
        // arguments and 0 seconds both show as 600.
        SCOPED_TRACE(c.args.size() * 100 + c.seconds);
        const TParseResult bot = parse(c.args);
        EXPECT_EQ(bot.error, "");
        EXPECT_EQ(bot.options.bot.reconnectS, c.seconds);
    }

    struct TFault {
        std::vector<std::string> args;
        std::string error;
    };
    // A missing value, one below the range and one above it give the same message, which states
    // the range. An option given in the wrong mode gets a message about the mode instead, even
    // when its value is fine, as with --reconnect 5 without --bot.
    for (const TFault& f : {TFault{{"--rejoin-time"}, "--rejoin-time needs a number of seconds 0..86400"},
                            TFault{{"--rejoin-time", "-1"}, "--rejoin-time needs a number of seconds 0..86400"},
                            TFault{{"--rejoin-time", "86401"}, "--rejoin-time needs a number of seconds 0..86400"},
                            TFault{{"--bot", "1.2.3.4", "--rejoin-time", "5"}, "--rejoin-time does not work with --bot"},
                            TFault{{"--reconnect", "5"}, "--reconnect works only with --bot"},
                            TFault{{"--server", "--reconnect", "5"}, "--reconnect works only with --bot"},
                            TFault{{"--bot", "1.2.3.4", "--reconnect", "x"}, "--reconnect needs a number of seconds 0..86400"},
                            TFault{{"--bot", "1.2.3.4", "--reconnect"}, "--reconnect needs a number of seconds 0..86400"}}) {
        SCOPED_TRACE(f.error);
        EXPECT_EQ(parse(f.args).error, f.error);
    }
    const std::string usage = usageText();
    // The search includes the placeholder, so the entry must also say that the option takes a
    // number of seconds.
    EXPECT_NE(usage.find("  --rejoin-time SECONDS"), std::string::npos);
    EXPECT_NE(usage.find("  --reconnect SECONDS"), std::string::npos);
}

// Finding games on the LAN: --list is a mode of its own with its --timeout; --name belongs
// to the hosts.
TEST(Options, ListTimeoutAndNameHaveTheirModes)
{
    const TParseResult list = parse({"--list"});
    EXPECT_EQ(list.error, "");
    EXPECT_EQ(list.options.mode, TRunMode::List);
    // Two seconds is the default when --timeout is not given; a given value must lie in 1..60, so
    // 0 is refused here although other options take it.
    EXPECT_EQ(list.options.listTimeoutS, 2);
    EXPECT_EQ(parse({"--timeout", "5", "--list"}).options.listTimeoutS, 5);

    // A name with a blank in it is one argument, since the words are already split when they reach
    // the parser. It must come back whole.
    const TParseResult server = parse({"--server", "--name", "Annas Rechner"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.name, "Annas Rechner");
    EXPECT_EQ(parse({"--name", "Anna"}).options.name, "Anna") << "the lobby's host";

    struct TCase {
        std::vector<std::string> args;
        std::string error;
    };
    // The type is spelled out because a range-for cannot deduce one from nested braces alone. In
    // the row with --bot first and --list last, the message still names --list first: its order is
    // fixed and does not follow the line. An empty name is refused like a missing one.
    for (const TCase& c : std::vector<TCase>{
             {{"--timeout", "3"}, "--timeout works only with --list"},
             {{"--server", "--timeout", "3"}, "--timeout works only with --list"},
             {{"--list", "--timeout", "0"}, "--timeout needs a number of seconds 1..60"},
             {{"--list", "--timeout", "61"}, "--timeout needs a number of seconds 1..60"},
             {{"--list", "--timeout"}, "--timeout needs a number of seconds 1..60"},
             {{"--list", "--server"}, "--list and --server cannot be combined"},
             {{"--bot", "::1", "--list"}, "--list and --bot cannot be combined"},
             {{"--list", "--name", "x"}, "--name does not work with --list"},
             {{"--list", "--mode", "turns"}, "--mode does not work with --list"},
             {{"--bot", "::1", "--name", "x"}, "--name does not work with --bot"},
             {{"--name"}, "--name needs a name"},
             {{"--name", ""}, "--name needs a name"},
         }) {
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(parse(c.args).error, c.error);
    }
    const std::string usage = usageText();
    for (const char* option : {"  --list", "  --timeout SECONDS", "  --name NAME"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(Options, RecordedGamesAreRecordedReplayedAndExportedAsTold)
{
    const TParseResult server = parse({"--server", "--record", "/var/games"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.recordDir, "/var/games");
    EXPECT_EQ(parse({"--server"}).options.recordDir, "") << "off by default";
    // These defaults are compared with the named constants, so that changing a default there needs
    // no change here.
    EXPECT_EQ(server.options.recordKeep, DefaultRecordKeep);
    EXPECT_EQ(server.options.recordMegabytes, DefaultRecordMegabytes);
    EXPECT_EQ(server.options.logRate, LogKindRate.perSecond);
    // A log rate of 0 is accepted as the lower end of its range and must not be replaced by the
    // default. 7 and 9 differ from each other, so a mix-up of the two recording limits would show.
    const TParseResult bounded =
        parse({"--server", "--record", "g", "--record-keep", "7", "--record-megabytes", "9", "--log-rate", "0"});
    EXPECT_EQ(bounded.error, "");
    EXPECT_EQ(bounded.options.recordKeep, 7);
    EXPECT_EQ(bounded.options.recordMegabytes, 9);
    EXPECT_EQ(bounded.options.logRate, 0);

    const TParseResult replay = parse({"--replay", "game.krb"});
    EXPECT_EQ(replay.error, "");
    EXPECT_EQ(replay.options.mode, TRunMode::Replay);
    EXPECT_EQ(replay.options.replayFile, "game.krb");

    // --export takes two values, first the recording to read and then the GIF to write.
    const TParseResult plain = parse({"--export", "game.krb", "game.gif"});
    EXPECT_EQ(plain.options.mode, TRunMode::Export);
    EXPECT_EQ(plain.options.exportFile, "game.krb");
    EXPECT_EQ(plain.options.exporting.out, QStringLiteral("game.gif"));
    EXPECT_EQ(plain.options.exporting.width, 458);
    EXPECT_EQ(plain.options.exporting.height, 272);
    // 0 stands for a shot that was not named. It cannot come from the command line, because --from
    // and --to refuse numbers below 1.
    EXPECT_EQ(plain.options.exporting.fromShot, 0);
    EXPECT_EQ(plain.options.exporting.toShot, 0);
    EXPECT_EQ(plain.options.exporting.maxFrames, DefaultMaxExportFrames);
    EXPECT_EQ(parse({"--export", "g.krb", "g.gif", "--max-frames", "1000000"}).options.exporting.maxFrames, 1000000);

    // 4096x1 tests the largest and the smallest side in one go and, being lopsided, would show
    // width and height swapped. The word last becomes LastShotOfRecording, which must not count as
    // lying before shot 3, or this line would be refused like --from 3 --to 2.
    const TParseResult part = parse({"--to", "last", "--export", "g.krb", "g.gif", "--size", "4096x1", "--from", "3"});
    EXPECT_EQ(part.error, "");
    EXPECT_EQ(part.options.exporting.width, 4096);
    EXPECT_EQ(part.options.exporting.height, 1);
    EXPECT_EQ(part.options.exporting.fromShot, 3);
    EXPECT_EQ(part.options.exporting.toShot, LastShotOfRecording);
}

TEST(Options, RecordedGameOptionsOutOfPlaceOrOutOfRangeAreRefused)
{
    // The number rows sit just outside their ranges: 0 and 4097 for a side, 0 and 1000001 frames,
    // 7 megabytes where 8 is the least. 1048576 megabytes is 1024 * 1024. A size needs exactly two
    // numbers, so both 458 and 458x272x1 are refused. The order of --from and --to can be checked
    // only when both are known.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--record", "games"}, "--record works only with --server"},
        {{"--bot", "1.2.3.4", "--record", "games"}, "--record works only with --server"},
        {{"--server", "--record"}, "--record needs a folder"},
        {{"--replay"}, "--replay needs a recording's file"},
        {{"--export", "g.krb"}, "--export needs a recording's file and the GIF to write"},
        {{"--replay", "a.krb", "--export", "a.krb", "a.gif"}, "--replay and --export cannot be combined"},
        {{"--replay", "a.krb", "--port", "5000"}, "--port does not work with --replay"},
        {{"--server", "--export", "a.krb", "a.gif"}, "--server does not work with --export"},
        {{"--size", "10x10"}, "--size works only with --export"},
        {{"--replay", "a.krb", "--from", "2"}, "--from works only with --export"},
        {{"--export", "a.krb", "a.gif", "--size", "0x10"}, "--size needs WIDTHxHEIGHT, each 1..4096"},
        {{"--export", "a.krb", "a.gif", "--size", "4097x10"}, "--size needs WIDTHxHEIGHT, each 1..4096"},
        {{"--export", "a.krb", "a.gif", "--size", "458"}, "--size needs WIDTHxHEIGHT, each 1..4096"},
        {{"--export", "a.krb", "a.gif", "--size", "458x272x1"}, "--size needs WIDTHxHEIGHT, each 1..4096"},
        {{"--export", "a.krb", "a.gif", "--from", "0"}, "--from needs a shot's number from 1, or last"},
        {{"--export", "a.krb", "a.gif", "--to", "first"}, "--to needs a shot's number from 1, or last"},
        {{"--export", "a.krb", "a.gif", "--from", "3", "--to", "2"}, "--from names a shot after the one --to names"},
        {{"--export", "a.krb", "a.gif", "--max-frames", "0"}, "--max-frames needs a number 1..1000000"},
        {{"--export", "a.krb", "a.gif", "--max-frames", "1000001"}, "--max-frames needs a number 1..1000000"},
        {{"--server", "--max-frames", "5"}, "--max-frames works only with --export"},
        {{"--record-keep", "5"}, "--record-keep works only with --server"},
        {{"--server", "--record-keep", "0"}, "--record-keep needs a number 1..1000000"},
        {{"--server", "--record-megabytes", "7"}, "--record-megabytes needs a number of megabytes 8..1048576"},
        {{"--bot", "1.2.3.4", "--log-rate", "5"}, "--log-rate works only with --server"},
        {{"--server", "--log-rate", "-1"}, "--log-rate needs a number 0..100000"},
    };
    for (const auto& [args, error] : cases) {
        SCOPED_TRACE(error);
        EXPECT_EQ(parse(args).error, error);
    }
}

// The README's "Options" section shows --help as it is, byte for byte, so that it stays true
// when an option comes or changes.
TEST(Options, UsageIsWhatTheReadmeShows)
{
    // KRACHBERG_SOURCE_DIR must be defined by the build as a string literal, because it is joined
    // to the file name as two adjacent literals.
    std::ifstream readme(KRACHBERG_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme.is_open());
    std::string line;
    // Skips everything up to the heading, which must match the whole line; a blank after it would
    // be enough to pass it by.
    while (std::getline(readme, line) && line != "## Options") {
    }
    // The loop above also ends when the file does. line then holds something other than the
    // heading, and the test stops here with a clear reason instead of comparing an empty block.
    ASSERT_EQ(line, "## Options");
    // The indented block after the heading, up to the next paragraph.
    std::string shown;
    // Blank lines are held back until another indented line follows. Those inside the block are
    // kept, and those between the block and the next paragraph are dropped. The lines "    a", "",
    // "    b", "", "Text" give "a\n\nb\n".
    std::string blankLines;
    while (std::getline(readme, line)) {
        if (line.empty()) {
            // Blank lines between the heading and the block are not part of the text.
            if (!shown.empty())
                blankLines += "\n";
            continue;
        }
        // The first line that is neither blank nor indented by four blanks ends the block. An
        // ordinary paragraph between the heading and the block would therefore leave shown empty
        // and fail the test.
        if (!line.starts_with("    "))
            break;
        // Takes off just the four blanks that mark a code block in Markdown. A deeper indent
        // belongs to the usage text: six blanks before --port leave two.
        shown += blankLines + line.substr(4) + "\n";
        blankLines.clear();
    }
    EXPECT_EQ(shown, usageText());
}

// An invitation link from the desktop opens the lobby joining there; a faulty one, or one given
// to a mode without windows, is refused in one line.
TEST(Options, AnInvitationLinkOpensTheLobbyJoiningThere)
{
    // The scheme and a closing slash are dropped, while the brackets round an IPv6 address stay,
    // since without them its colons could not be told from the one before the port.
    const struct {
        const char* link;
        const char* joinAddress;
    } good[] = {
        {"krachberg://203.0.113.5:28781", "203.0.113.5:28781"},
        {"krachberg://[2001:db8::5]:5000/", "[2001:db8::5]:5000"},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.link);
        const TParseResult r = parse({c.link});
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.mode, TRunMode::Lobby);
        EXPECT_EQ(r.options.joinAddress, c.joinAddress);
    }
    // --port and the port in the link are separate: the 5000 must not find its way into the
    // address to join, which keeps its own port 1.
    EXPECT_EQ(parse({"--port", "5000", "krachberg://203.0.113.5:1"}).options.joinAddress, "203.0.113.5:1");
    // A code's link is passed on as it is, for the coordinator to look up.
    EXPECT_EQ(parse({"krachberg://K7M2-QX9P@coord.example"}).options.joinAddress, "krachberg://K7M2-QX9P@coord.example");

    // error holds only the beginning of the message, because the full text may go on after it. An
    // address without the scheme in front is no invitation at all and counts as a loose argument.
    // Text after the port makes the whole link invalid; it is not cut off to save the rest.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"krachberg://203.0.113.5"}, "Die Einladung ist ungültig"},
        {{"krachberg://$(id):5000"}, "Die Einladung ist ungültig"},
        {{"krachberg://203.0.113.5:5000; rm -rf ~"}, "Die Einladung ist ungültig"},
        {{"krachberg://203.0.113.5:1", "krachberg://203.0.113.5:2"}, "only one invitation at a time"},
        {{"--server", "krachberg://203.0.113.5:1"}, "an invitation link works only for the lobby"},
        {{"--bot", "127.0.0.1", "krachberg://203.0.113.5:1"}, "an invitation link works only for the lobby"},
        {{"203.0.113.5:5000"}, "unexpected argument"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args.back());
        const TParseResult r = parse(c.args);
        EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
        // The comparison above covers only the start of the message, so the whole of it is
        // searched for a line break here.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(Options, InternetBelongsToTheDedicatedHost)
{
    EXPECT_TRUE(parse({"--server"}).error.empty());
    EXPECT_FALSE(parse({"--server"}).options.internet);
    const TParseResult server = parse({"--server", "--internet"});
    EXPECT_EQ(server.error, "");
    EXPECT_TRUE(server.options.internet);
    // Without any mode the line means the lobby, which refuses --internet just as a bot does.
    EXPECT_EQ(parse({"--internet"}).error, "--internet works only with --server");
    EXPECT_EQ(parse({"--bot", "127.0.0.1", "--internet"}).error, "--internet works only with --server");
}

namespace krachberg {
namespace {

// --coordinator alone is the service (on its own port unless told); with an address it is
// where hosts register, bare codes are looked up and --list asks.
TEST(Options, CoordinatorAloneRunsItWithAnAddressItIsUsed)
{
    const TParseResult service = parse({"--coordinator"});
    EXPECT_EQ(service.error, "");
    EXPECT_EQ(service.options.mode, TRunMode::Coordinator);
    EXPECT_EQ(service.options.port, DefaultCoordinatorPort);
    // The word after --coordinator is another option here, so it is not taken as an address, and
    // the coordinator counts as given alone.
    EXPECT_EQ(parse({"--coordinator", "--port", "4000"}).options.port, 4000);
    EXPECT_EQ(parse({"--port", "4000", "--coordinator"}).options.mode, TRunMode::Coordinator);

    // With an address, --coordinator leaves the mode to --server and only fills the coordinator
    // field, port included. --public is accepted because both are there.
    const TParseResult host = parse({"--server", "--coordinator", "198.18.0.1:4000", "--public"});
    EXPECT_EQ(host.error, "");
    EXPECT_EQ(host.options.mode, TRunMode::Server);
    EXPECT_EQ(host.options.coordinator, "198.18.0.1:4000");
    EXPECT_TRUE(host.options.isPublic);
    // The address of --bot may be a bare code, and the coordinator may be named without a port;
    // its text is kept as given.
    EXPECT_EQ(parse({"--bot", "K7M2-QX9P", "--coordinator", "coord.example"}).options.coordinator, "coord.example");
    EXPECT_EQ(parse({"--list", "--coordinator", "coord.example"}).options.mode, TRunMode::List);

    struct TCase {
        std::vector<std::string> args;
        std::string error;
    };
    // In the third row --coordinator ends the line, so it has no address and counts as alone. In
    // the last row it has one, yet --public is still refused, because the mode does not allow it.
    const TCase refused[] = {
        {{"--coordinator", "--server"}, "--server does not work with --coordinator alone"},
        {{"--coordinator", "--public"}, "--public does not work with --coordinator alone"},
        {{"--list", "--coordinator"}, "--list does not work with --coordinator alone"},
        {{"--server", "--public"}, "--public needs --coordinator HOST"},
        {{"--bot", "127.0.0.1", "--public", "--coordinator", "c"}, "--public does not work with --bot"},
    };
    for (const TCase& c : refused) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(parse(c.args).error, c.error);
    }
}

} // namespace
} // namespace krachberg
