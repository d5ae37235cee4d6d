#include "app/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krachberg;

namespace {

TParseResult parse(std::vector<std::string> args)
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
    EXPECT_FALSE(r.options.seed.has_value());
    EXPECT_EQ(r.options.gameMode, 0);
    EXPECT_EQ(r.options.turnTimeS, 60);
}

TEST(Options, ValuesAreTakenOver)
{
    const TParseResult lobby = parse({"--port", "5000", "--seed", "4294967295"});
    EXPECT_EQ(lobby.error, "");
    EXPECT_EQ(lobby.options.mode, TRunMode::Lobby);
    EXPECT_EQ(lobby.options.port, 5000);
    ASSERT_TRUE(lobby.options.seed.has_value());
    EXPECT_EQ(*lobby.options.seed, 4294967295u);

    const TParseResult server = parse({"--server", "--port", "0", "--mode", "together"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.mode, TRunMode::Server);
    EXPECT_EQ(server.options.port, 0);
    EXPECT_EQ(server.options.gameMode, 1);

    for (const char* seconds : {"0", "1", "45", "86400"}) {
        SCOPED_TRACE(seconds);
        const TParseResult timed = parse({"--server", "--turn-time", seconds});
        EXPECT_EQ(timed.error, "");
        EXPECT_EQ(timed.options.turnTimeS, std::stoi(seconds));
        EXPECT_EQ(parse({"--turn-time", seconds}).options.mode, TRunMode::Lobby) << "the lobby's host too";
    }

    const TParseResult bot = parse({"--bot", "127.0.0.1", "--nick", "Ben", "--level", "1", "--start",
                                    "--delay", "0"});
    EXPECT_EQ(bot.error, "");
    EXPECT_EQ(bot.options.mode, TRunMode::Bot);
    EXPECT_EQ(bot.options.botAddress, "127.0.0.1");
    EXPECT_EQ(bot.options.nick, "Ben");
    EXPECT_EQ(bot.options.level, 1);
    EXPECT_TRUE(bot.options.start);
    EXPECT_EQ(bot.options.delayMs, 0);
    EXPECT_EQ(bot.options.games, 0) << "plays on unless told";

    const TParseResult evening = parse({"--bot", "127.0.0.1", "--games", "2147483647", "--delay", "2147483647"});
    EXPECT_EQ(evening.error, "");
    EXPECT_EQ(evening.options.games, 2147483647);
    EXPECT_EQ(evening.options.delayMs, 2147483647);

    EXPECT_EQ(parse({"--port", "1", "--help"}).options.mode, TRunMode::Help);
    EXPECT_EQ(parse({"--version"}).options.mode, TRunMode::Version);
}

TEST(Options, FaultyCommandLinesAreRefused)
{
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
        for (const std::string& arg : c.args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(parse(c.args).error, c.error);
    }
}

// The options that belong to several modes work in each of them.
TEST(Options, SharedOptionsWorkInEveryModeTheyBelongTo)
{
    const TParseResult lobby = parse({"--mode", "together", "--seed", "3", "--port", "0"});
    EXPECT_EQ(lobby.error, "");
    EXPECT_EQ(lobby.options.mode, TRunMode::Lobby);
    EXPECT_EQ(lobby.options.gameMode, 1) << "the lobby's Spielart";

    const TParseResult server = parse({"--mode", "together", "--server", "--seed", "3"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.gameMode, 1);

    const TParseResult bot = parse({"--seed", "3", "--port", "5000", "--bot", "127.0.0.1"});
    EXPECT_EQ(bot.error, "");
    EXPECT_EQ(bot.options.mode, TRunMode::Bot);
    ASSERT_TRUE(bot.options.seed.has_value());
    EXPECT_EQ(*bot.options.seed, 3u);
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
    };
    const std::string usage = usageText();
    for (const auto& args : everyOption) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(parse(args).error, "");
        EXPECT_NE(usage.find("  " + args.front()), std::string::npos);
    }
}

// A host keeps a dropped player's gun for --rejoin-time; a computer player that plays a number
// of games comes back after a break unless told otherwise, one that plays on does not.
TEST(Options, RejoinTimeAndReconnect)
{
    EXPECT_EQ(parse({}).options.rejoinTimeS, 90);
    EXPECT_EQ(parse({"--server"}).options.rejoinTimeS, 90);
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
    for (const TReconnectCase& c : {TReconnectCase{{"--bot", "1.2.3.4"}, 0},
                                    TReconnectCase{{"--bot", "1.2.3.4", "--games", "1"}, 90},
                                    TReconnectCase{{"--bot", "1.2.3.4", "--games", "1", "--reconnect", "0"}, 0},
                                    TReconnectCase{{"--reconnect", "0", "--bot", "1.2.3.4", "--games", "3"}, 0},
                                    TReconnectCase{{"--bot", "1.2.3.4", "--reconnect", "20"}, 20}}) {
        SCOPED_TRACE(c.args.size() * 100 + c.seconds);
        const TParseResult bot = parse(c.args);
        EXPECT_EQ(bot.error, "");
        EXPECT_EQ(bot.options.reconnectS, c.seconds);
    }

    struct TFault {
        std::vector<std::string> args;
        std::string error;
    };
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
    EXPECT_NE(usage.find("  --rejoin-time SECONDS"), std::string::npos);
    EXPECT_NE(usage.find("  --reconnect SECONDS"), std::string::npos);
}
