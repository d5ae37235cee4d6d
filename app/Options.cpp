#include "app/Options.h"

#include "model/Spiel.h"

#include <charconv>
#include <string>
#include <sstream>
#include <utility>

namespace krachberg {

namespace {

// The modes that an option belongs to; one given outside them is an error, not ignored.
enum TModeMask : unsigned {
    ForLobby = 1u << 0,
    ForServer = 1u << 1,
    ForBot = 1u << 2,
    ForHosting = ForLobby | ForServer,
    ForAll = ForLobby | ForServer | ForBot,
};

unsigned maskOf(TRunMode mode)
{
    switch (mode) {
    case TRunMode::Server:
        return ForServer;
    case TRunMode::Bot:
        return ForBot;
    default:
        return ForLobby;
    }
}

// "--nick works only with --bot", and so on: what the option needs, in one line.
std::string misplacedText(const std::string& option, unsigned modes)
{
    if (modes == ForBot)
        return option + " works only with --bot";
    if (modes == ForServer)
        return option + " works only with --server";
    if (modes == ForHosting)
        return option + " does not work with --bot";
    if (modes == ForLobby)
        return option + " works only for the lobby, not with --server or --bot";
    return option + " does not work here";
}

template <typename T>
bool parseNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

} // namespace

std::string usageText()
{
    std::ostringstream out;
    out << "Usage: krachberg [options]\n"
           "With no option the lobby window opens: host a game or join one.\n"
           "\n"
           "Options:\n"
           "  --port N            TCP port for hosting and joining (default 80, the game's port;\n"
           "                      ports below 1024 need root on Linux)\n"
           "  --seed N            seed the random generator with N for reproducible landscapes\n"
           "                      and winds (default: the clock)\n"
           "  --server            run a dedicated host without windows or display\n"
           "  --mode turns|together\n"
           "                      game mode of the dedicated host, or the lobby's first choice\n"
           "                      of \"Spielart\" (default turns)\n"
           "  --turn-time SECONDS when taking turns, the host skips a player who has not fired\n"
           "                      within SECONDS (default 60; 0: no limit); for the lobby's\n"
           "                      host and the dedicated host\n"
           "  --bot ADDRESS       run a computer player that joins the host at ADDRESS (dotted IPv4)\n"
           "  --nick NAME         the computer player's nick name (default Computer)\n"
           "  --level 1|2|3       the computer player's skill (default 3): level 3 aims as well\n"
           "                      as its search allows, level 2 adds up to 2 degrees and\n"
           "                      2 speed of aim error, level 1 up to 6 of each\n"
           "  --start             the computer player asks to start a game when invited, and\n"
           "                      starts the next one after a game over\n"
           "  --delay MS          the computer player waits MS milliseconds before it fires\n"
           "                      (default 800)\n"
           "  --games N           the computer player leaves after N games played to their end\n"
           "                      (default: it plays on)\n"
           "  --rejoin-time SECONDS\n"
           "                      a player whose connection breaks during a game keeps its gun\n"
           "                      for SECONDS and takes it back by joining again with the same\n"
           "                      nick name (default 90; 0: a break is a leave); for the\n"
           "                      lobby's host and the dedicated host\n"
           "  --reconnect SECONDS the computer player tries to join again for SECONDS when its\n"
           "                      connection to the host is lost (default 90 with --games,\n"
           "                      otherwise 0: it ends with the connection)\n"
           "  --version           print the name and version\n"
           "  --help              print this help\n"
           "\n"
           "--nick, --level, --start, --delay, --games and --reconnect need --bot; --mode,\n"
           "--turn-time and --rejoin-time cannot go with --bot.\n";
    return out.str();
}

std::string helpHint()
{
    return "Try 'krachberg --help' for more information.";
}

TParseResult parseOptions(const std::vector<std::string>& args)
{
    TParseResult result;
    TOptions& o = result.options;
    bool server = false;
    bool bot = false;
    bool reconnectGiven = false;
    // The options given that belong to some modes only, checked once the mode is known.
    std::vector<std::pair<std::string, unsigned>> limited;
    auto onlyFor = [&](const std::string& option, unsigned modes) { limited.emplace_back(option, modes); };
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.mode = TRunMode::Help;
            return result;
        }
        if (arg == "--version") {
            o.mode = TRunMode::Version;
            return result;
        }
        if (arg == "--server") {
            server = true;
        } else if (arg == "--start") {
            onlyFor(arg, ForBot);
            o.start = true;
        } else if (arg == "--port") {
            std::uint16_t port = 0;
            if (!value(v) || !parseNumber(v, port))
                return fail("--port needs a port number 0..65535");
            o.port = port;
        } else if (arg == "--seed") {
            std::uint32_t seed = 0;
            if (!value(v) || !parseNumber(v, seed))
                return fail("--seed needs a number 0..4294967295");
            o.seed = seed;
        } else if (arg == "--mode") {
            if (!value(v) || (v != "turns" && v != "together"))
                return fail("--mode needs turns or together");
            onlyFor(arg, ForHosting);
            o.gameMode = v == "turns" ? GameModes::TakeTurns : GameModes::FireTogether;
        } else if (arg == "--turn-time") {
            std::int32_t seconds = 0;
            if (!value(v) || !parseNumber(v, seconds) || seconds < 0 || seconds > MaxTurnTimeS)
                return fail("--turn-time needs a number of seconds 0.." + std::to_string(MaxTurnTimeS));
            onlyFor(arg, ForHosting);
            o.turnTimeS = seconds;
        } else if (arg == "--bot") {
            if (!value(v) || v.empty())
                return fail("--bot needs the host's address");
            bot = true;
            o.botAddress = v;
        } else if (arg == "--nick") {
            if (!value(v))
                return fail("--nick needs a name");
            onlyFor(arg, ForBot);
            o.nick = v;
        } else if (arg == "--level") {
            std::int32_t level = 0;
            if (!value(v) || !parseNumber(v, level) || level < 1 || level > 3)
                return fail("--level needs 1, 2 or 3");
            onlyFor(arg, ForBot);
            o.level = level;
        } else if (arg == "--delay") {
            std::int32_t delay = 0;
            if (!value(v) || !parseNumber(v, delay) || delay < 0)
                return fail("--delay needs a number of milliseconds");
            onlyFor(arg, ForBot);
            o.delayMs = delay;
        } else if (arg == "--games") {
            std::int32_t games = 0;
            if (!value(v) || !parseNumber(v, games) || games < 1)
                return fail("--games needs a number of games, 1 or more");
            onlyFor(arg, ForBot);
            o.games = games;
        } else if (arg == "--rejoin-time") {
            std::int32_t seconds = 0;
            if (!value(v) || !parseNumber(v, seconds) || seconds < 0 || seconds > MaxRejoinTimeS)
                return fail("--rejoin-time needs a number of seconds 0.." + std::to_string(MaxRejoinTimeS));
            onlyFor(arg, ForHosting);
            o.rejoinTimeS = seconds;
        } else if (arg == "--reconnect") {
            std::int32_t seconds = 0;
            if (!value(v) || !parseNumber(v, seconds) || seconds < 0 || seconds > MaxRejoinTimeS)
                return fail("--reconnect needs a number of seconds 0.." + std::to_string(MaxRejoinTimeS));
            onlyFor(arg, ForBot);
            reconnectGiven = true;
            o.reconnectS = seconds;
        } else if (arg.rfind("-", 0) == 0) {
            return fail("unknown option: " + arg);
        } else {
            return fail("unexpected argument: " + arg + " (options start with --)");
        }
    }
    if (server && bot)
        return fail("--server and --bot cannot be combined");
    if (server)
        o.mode = TRunMode::Server;
    else if (bot)
        o.mode = TRunMode::Bot;
    for (const auto& [option, modes] : limited)
        if ((modes & maskOf(o.mode)) == 0)
            return fail(misplacedText(option, modes));
    // A computer player that is to play its games to the end comes back after a break.
    if (!reconnectGiven && o.games > 0)
        o.reconnectS = DefaultRejoinTimeS;
    return result;
}

} // namespace krachberg
