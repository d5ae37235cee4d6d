#include "app/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace krachberg;

namespace {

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
    EXPECT_FALSE(r.options.seed.has_value());
    EXPECT_EQ(r.options.gameMode, TGameMode::TakeTurns);
    EXPECT_EQ(r.options.turnTimeS, 60);
}

TEST(Options, ValuesAreTakenOver)
{
    const TParseResult lobby = parse({"--port", "5000", "--seed", "4294967295"});
    EXPECT_EQ(lobby.error, "");
    EXPECT_EQ(lobby.options.mode, TRunMode::Lobby);
    EXPECT_EQ(lobby.options.port, 5000);
    EXPECT_EQ(lobby.options.seed, 4294967295u);

    const TParseResult server = parse({"--server", "--port", "0", "--mode", "together"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.mode, TRunMode::Server);
    EXPECT_EQ(server.options.port, 0);
    EXPECT_EQ(server.options.gameMode, TGameMode::FireTogether);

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
    EXPECT_EQ(lobby.options.gameMode, TGameMode::FireTogether) << "the lobby's Spielart";

    const TParseResult server = parse({"--mode", "together", "--server", "--seed", "3"});
    EXPECT_EQ(server.error, "");
    EXPECT_EQ(server.options.gameMode, TGameMode::FireTogether);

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
    };
    const std::string usage = usageText();
    for (const auto& args : everyOption) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(parse(args).error, "");
        EXPECT_NE(usage.find("  " + args.front()), std::string::npos);
    }
}

// The README's "Options" section shows --help as it is, byte for byte, so that it stays true
// when an option comes or changes.
TEST(Options, UsageIsWhatTheReadmeShows)
{
    std::ifstream readme(KRACHBERG_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme.is_open());
    std::string line;
    while (std::getline(readme, line) && line != "## Options") {
    }
    ASSERT_EQ(line, "## Options");
    // The indented block after the heading, up to the next paragraph.
    std::string shown;
    std::string blankLines;
    while (std::getline(readme, line)) {
        if (line.empty()) {
            if (!shown.empty())
                blankLines += "\n";
            continue;
        }
        if (!line.starts_with("    "))
            break;
        shown += blankLines + line.substr(4) + "\n";
        blankLines.clear();
    }
    EXPECT_EQ(shown, usageText());
}
