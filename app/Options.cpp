/*
 * Turns the command line into a TOptions with its run mode, or into one line of error, and builds
 * the --help text. Both draw on one table, whose rows carry an option's name, the modes it belongs
 * to, its help and the function that stores its value. parseOptions() first walks the arguments,
 * filling a TParsing and a list of the rows met, then checks combinations, values and misplaced
 * options. Those checks wait for the end because an option may stand before the one that chooses
 * the mode. usageText() reads the same rows with a fresh TOptions for the defaults.
 */
#include "app/Options.h"

#include "protocol/Invitation.h"
#include "protocol/InvitationCode.h"

#include <QString>

#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace krachberg {

namespace {

// The modes that an option belongs to; one given outside them is an error, not ignored.
enum TModeMask : unsigned {
    ForLobby = 1u << 0,
    ForServer = 1u << 1,
    ForBot = 1u << 2,
    ForList = 1u << 3,
    ForExport = 1u << 4,
    ForWatch = 1u << 5,
    // A row may carry several bits, and misplacedError() lets it pass when one of them is the
    // mode's. misplacedText() and modeNote() compare the whole mask instead, so a new combination
    // needs a case in both; without one the error falls back to "does not work here" and the note
    // leaves the option out.
    ForHosting = ForLobby | ForServer,
    ForSpectators = ForHosting | ForWatch,
    // Every mode; --replay and --export still take no other option (parseOptions).
    ForAll = ForLobby | ForServer | ForBot | ForList | ForExport | ForWatch,
};

// What the command line has said so far.
struct TParsing {
    TOptions options;
    // The options that choose a mode each set a flag of their own instead of options.mode, so that
    // --server --bot is still seen as two choices when combinationError() looks; a single field
    // would hold only the later one. modeOf() turns the flags into the mode.
    bool server = false;
    bool bot = false;
    bool list = false;
    bool replay = false;
    bool exporting = false;
    // --coordinator without an address: run the coordinator.
    bool coordinatorService = false;
    // Set by --port, even when the number equals the default. parseOptions() has to tell the two
    // apart: the coordinator's service takes DefaultCoordinatorPort only when no port was named.
    bool portGiven = false;
    bool watching = false;
    // --help and --version end the parsing where they stand.
    bool finished = false;
};

// One option: how --help shows it, the modes it belongs to, and how it takes its value.
struct TOptionRow {
    // Compared with the whole argument, dashes included, and shown in errors and --help.
    // combinationError() and coordinatorServiceError() compare it with names written out there, so
    // renaming an option means changing them too.
    std::string_view name;
    // A second name that --help does not show; empty for most.
    std::string_view alias;
    // The value as --help names it; empty for an option that takes none.
    std::string_view argument;
    // Bits of TModeMask. The options that choose a mode carry ForAll, so misplacedError() lets
    // them pass; whether two of them go together is decided in combinationError().
    unsigned modes;
    // The default that --help shows for "{default}", read from a TOptions as it starts out;
    // null where the help says it in words.
    std::string (*shownDefault)(const TOptions&);
    // What --help says; each '\n' starts a line of its own.
    std::string_view help;
    // The error for a missing or faulty value is "<name> needs <needs>".
    std::string needs;
    // Takes the value (empty for an option without one); false when the value is faulty.
    bool (*take)(TParsing&, const std::string& value);
    // The value may be left out (--coordinator alone): the next argument is taken only when
    // there is one that is no option.
    bool optionalArgument = false;
    // For the one option with two values (--export): takes the second; null for the others.
    bool (*takeSecond)(TParsing&, const std::string& value) = nullptr;
};

// Reads the whole text as a decimal number that fits T. std::from_chars skips no blanks and takes
// no plus sign, and a number out of range is an error, not wrapped: "65536" fails for a
// std::uint16_t. With characters left over, as in "80x", value already holds 80 when false is
// returned, so a caller whose field must keep its value reads into a local first.
template <typename T>
bool parseNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// A number from low to high into field, which keeps its value when the text is faulty.
bool takeNumber(const std::string& text, std::int32_t& field, std::int32_t low, std::int32_t high)
{
    std::int32_t number = 0;
    // Both limits are allowed values: with low 1, "1" passes and "0" does not. A text too large
    // for 32 bits fails in parseNumber() and never reaches the comparison.
    if (!parseNumber(text, number) || number < low || number > high)
        return false;
    field = number;
    return true;
}

// The upper limit for options that have only a lower one. A larger number does not fit
// std::int32_t, so parseNumber() refuses it before this limit is compared.
constexpr std::int32_t Unbounded = std::numeric_limits<std::int32_t>::max();
// The help texts below write these three numbers out, so a changed constant stops the build here
// until the text is changed with it. Limits put into a text with std::to_string follow their
// constants and need no such check.
static_assert(MaxListTimeoutS == 60, "--timeout's help names the longest wait");
static_assert(MinRecordMegabytes == 8, "--record-megabytes's help names one game's largest file");
static_assert(MaxSpectatorsLimit == 1000, "--max-spectators' help names the most");

// "458x272".
bool parseSize(const std::string& text, std::int32_t& width, std::int32_t& height)
{
    // Splits at the first small 'x': "458x272" gives 458 and 272, while "4x5x6" leaves "5x6" for
    // the height and fails, as does a text with one side missing.
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!parseNumber(text.substr(0, x), w) || !parseNumber(text.substr(x + 1), h) || w < 1 || h < 1 ||
        w > MaxExportSide || h > MaxExportSide)
        return false;
    // Stored only now that both sides have passed, so a good width beside a faulty height changes
    // neither field.
    width = w;
    height = h;
    return true;
}

// A shot's number from 1, or "last".
bool parseShotNumber(const std::string& text, std::int32_t& shot)
{
    // No recording is open while the command line is parsed, so the word is stored as the marker
    // LastShotOfRecording, and whoever reads the field has to look for it. Typed numbers count
    // from 1; "0" and negative ones are faulty.
    if (text == "last") {
        shot = LastShotOfRecording;
        return true;
    }
    std::int32_t number = 0;
    if (!parseNumber(text, number) || number < 1)
        return false;
    shot = number;
    return true;
}

// A value that may not be empty, into field.
bool takeText(const std::string& text, std::string& field)
{
    if (text.empty())
        return false;
    field = text;
    return true;
}

// The same for a QString field; the type of the field picks the overload. The bytes are read as
// UTF-8.
bool takeText(const std::string& text, QString& field)
{
    if (text.empty())
        return false;
    field = QString::fromStdString(text);
    return true;
}

// The values of --mode.
struct TModeName {
    std::string_view name;
    TGameMode mode;
};
// Read in both directions: --mode looks up a name, modeName() a mode. The row of --mode spells the
// names out in its argument and needs texts, so a further game mode has to be added there as well.
constexpr TModeName ModeNames[] = {{"turns", TGameMode::TakeTurns}, {"together", TGameMode::FireTogether}};

std::string modeName(TGameMode mode)
{
    for (const TModeName& m : ModeNames)
        if (m.mode == mode)
            return std::string(m.name);
    // A mode without an entry in ModeNames is shown by its number, so --help still has something
    // to print for the default.
    return std::to_string(static_cast<std::int32_t>(mode));
}

// Every option, in the order --help lists them. A new option is one more row (and its field
// in TOptions); parsing, its errors and --help follow from the row. The mode options --server
// and --bot belong to every mode: they choose it.
const std::vector<TOptionRow>& optionTable()
{
    // Built on the first call and kept until the program ends, so the row pointers that findRow()
    // returns and takeArguments() collects stay valid. The initializers must keep the order of
    // TOptionRow's fields; optionalArgument and takeSecond may be left out and then have the
    // defaults given there. The lambdas capture nothing, as only such a lambda converts to a plain
    // function pointer; what they store goes through p.
    static const std::vector<TOptionRow> rows = {
        {.name = "--port",
         .alias = "",
         .argument = "N",
         .modes = ForAll,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.port); },
         .help = "TCP port for hosting and joining (default {default}, the game's port;\n"
                 "ports below 1024 need root on Linux)",
         .needs = "a port number 0..65535",
         .take =
             [](TParsing& p, const std::string& v) {
                 p.portGiven = true;
                 // No limits are given here: what fits the type of the port field passes, 0
                 // included. A faulty text may leave a number in the field, but parsing then ends
                 // with the error.
                 return parseNumber(v, p.options.port);
             }},
        {.name = "--seed",
         .alias = "",
         .argument = "N",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "seed the random generator with N for reproducible landscapes\n"
                 "and winds (default: the clock)",
         .needs = "a number 0..4294967295",
         .take =
             [](TParsing& p, const std::string& v) {
                 std::uint32_t seed = 0;
                 // The local's type sets the range: 4294967295 is the largest value it holds, and
                 // "4294967296" and "-1" are both refused. The option's field is touched only
                 // after that, so it never holds part of a faulty text.
                 if (!parseNumber(v, seed))
                     return false;
                 p.options.seed = seed;
                 return true;
             }},
        {.name = "--server",
         .alias = "",
         .argument = "",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "run a dedicated host without windows or display",
         .needs = "",
         .take =
             [](TParsing& p, const std::string&) {
                 p.server = true;
                 return true;
             }},
        {.name = "--mode",
         .alias = "",
         .argument = "turns|together",
         .modes = ForHosting,
         .shownDefault = [](const TOptions& o) { return modeName(o.gameMode); },
         .help = "game mode of the dedicated host, or the lobby's first choice\n"
                 "of \"Spielart\" (default {default})",
         .needs = "turns or together",
         .take =
             [](TParsing& p, const std::string& v) {
                 for (const TModeName& m : ModeNames) {
                     // Names match exactly, in small letters: "turns" is found, "Turns" falls
                     // through to false and gives the error with the row's needs text.
                     if (v != m.name)
                         continue;
                     p.options.gameMode = m.mode;
                     return true;
                 }
                 return false;
             }},
        {.name = "--turn-time",
         .alias = "",
         .argument = "SECONDS",
         .modes = ForHosting,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.turnTimeS); },
         .help = "when taking turns, the host skips a player who has not fired\n"
                 "within SECONDS (default {default}; 0: no limit); for the lobby's\n"
                 "host and the dedicated host",
         .needs = "a number of seconds 0.." + std::to_string(MaxTurnTimeS),
         .take =
             [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.turnTimeS, 0, MaxTurnTimeS); }},
        {.name = "--bot",
         .alias = "",
         .argument = "ADDRESS",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "run a computer player that joins the host at ADDRESS: a dotted\n"
                 "IPv4 address, an IPv6 address or a host name, optionally with\n"
                 ":PORT (IPv6 in brackets: [fe80::1%eth0]:5000)",
         .needs = "the host's address",
         .take =
             [](TParsing& p, const std::string& v) {
                 if (v.empty())
                     return false;
                 // The flag chooses the mode, the address goes into the bot's settings. Only an
                 // empty address is refused here; its form is not looked at, so parseOptions()
                 // reports nothing about an address that cannot be read or reached.
                 p.bot = true;
                 p.options.bot.address = QString::fromStdString(v);
                 return true;
             }},
        {.name = "--nick",
         .alias = "",
         .argument = "NAME",
         .modes = ForBot,
         .shownDefault = [](const TOptions& o) { return o.bot.nick.toStdString(); },
         .help = "the computer player's nick name (default {default})",
         .needs = "a name",
         .take =
             [](TParsing& p, const std::string& v) {
                 p.options.bot.nick = QString::fromStdString(v);
                 return true;
             }},
        {.name = "--level",
         .alias = "",
         .argument = "1|2|3",
         .modes = ForBot,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.bot.level); },
         .help = "the computer player's skill (default {default}): level 3 aims as well\n"
                 "as its search allows, level 2 adds up to 2 degrees and\n"
                 "2 speed of aim error, level 1 up to 9 of each",
         .needs = "1, 2 or 3",
         .take = [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.bot.level, 1, BestBotLevel); }},
        {.name = "--start",
         .alias = "",
         .argument = "",
         .modes = ForBot,
         .shownDefault = nullptr,
         .help = "the computer player asks to start a game when invited, and\n"
                 "starts the next one after a game over",
         .needs = "",
         .take =
             [](TParsing& p, const std::string&) {
                 p.options.bot.start = true;
                 return true;
             }},
        {.name = "--delay",
         .alias = "",
         .argument = "MS",
         .modes = ForBot,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.bot.delayMs); },
         .help = "the computer player waits MS milliseconds before it fires\n"
                 "(default {default}); firing together, levels 1 and 2 also wait a\n"
                 "person's reaction time, 2 to 4 seconds",
         .needs = "a number of milliseconds",
         .take = [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.bot.delayMs, 0, Unbounded); }},
        {.name = "--games",
         .alias = "",
         .argument = "N",
         .modes = ForBot,
         .shownDefault = nullptr,
         .help = "the computer player leaves after N games played to their end\n"
                 "(default: it plays on)",
         .needs = "a number of games, 1 or more",
         .take = [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.bot.games, 1, Unbounded); }},
        {.name = "--rejoin-time",
         .alias = "",
         .argument = "SECONDS",
         .modes = ForHosting,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.rejoinTimeS); },
         .help = "a player whose connection breaks during a game keeps its gun\n"
                 "for SECONDS and takes it back by joining again with the same\n"
                 "nick name (default {default}; 0: a break is a leave); for the\n"
                 "lobby's host and the dedicated host",
         .needs = "a number of seconds 0.." + std::to_string(MaxRejoinTimeS),
         .take =
             [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.rejoinTimeS, 0, MaxRejoinTimeS); }},
        {.name = "--max-per-address",
         .alias = "",
         .argument = "N",
         .modes = ForHosting,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.maxPerAddress); },
         .help = "at most N connections at once from one address other than\n"
                 "this machine's own (default {default}); for the lobby's host and\n"
                 "the dedicated host",
         .needs = "a number of connections, 1 or more",
         .take = [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.maxPerAddress, 1, Unbounded); }},
        {.name = "--reconnect",
         .alias = "",
         .argument = "SECONDS",
         .modes = ForBot,
         .shownDefault = [](const TOptions&) { return std::to_string(DefaultRejoinTimeS); },
         .help = "the computer player tries to join again for SECONDS when its\n"
                 "connection to the host is lost, as a player window does\n"
                 "(default {default}; 0: it ends with the connection)",
         .needs = "a number of seconds 0.." + std::to_string(MaxRejoinTimeS),
         .take =
             [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.bot.reconnectS, 0, MaxRejoinTimeS); }},
        {.name = "--name",
         .alias = "",
         .argument = "NAME",
         .modes = ForHosting,
         .shownDefault = nullptr,
         .help = "the name the host shows in the games found on the LAN\n"
                 "(default: this machine's host name); for the lobby's host\n"
                 "and the dedicated host",
         .needs = "a name",
         .take = [](TParsing& p, const std::string& v) { return takeText(v, p.options.name); }},
        {.name = "--internet",
         .alias = "",
         .argument = "",
         .modes = ForServer,
         .shownDefault = nullptr,
         .help = "open the game's port on the home router (NAT-PMP, UPnP-IGD),\n"
                 "log the address to give out, and delete the mapping on stop",
         .needs = "",
         .take =
             [](TParsing& p, const std::string&) {
                 p.options.internet = true;
                 return true;
             }},
        {.name = "--list",
         .alias = "",
         .argument = "",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "look for games on the LAN (UDP port 28780), print one line per\n"
                 "game and end: address, port, mode, players, free slots,\n"
                 "running or waiting, name, separated by tabs",
         .needs = "",
         .take =
             [](TParsing& p, const std::string&) {
                 // Parsing only notes the choice; modeOf() makes TRunMode::List of it once
                 // combinationError() has ruled out --server and --bot beside it.
                 p.list = true;
                 return true;
             }},
        {.name = "--timeout",
         .alias = "",
         .argument = "SECONDS",
         .modes = ForList,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.listTimeoutS); },
         .help = "how long --list waits for answers (default {default}, at most 60)",
         .needs = "a number of seconds 1.." + std::to_string(MaxListTimeoutS),
         .take =
             [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.listTimeoutS, 1, MaxListTimeoutS); }},
        {.name = "--coordinator",
         .alias = "",
         .argument = "[HOST[:PORT]]",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "alone: run the coordinator that hands out invitation codes and\n"
                 "relays games, on TCP port 28781 or --port; with an address: the\n"
                 "coordinator a host registers with (the dedicated host and the\n"
                 "lobby), where --bot looks up a bare code, or that --list asks\n"
                 "for its public games (printed with the code and direct or relay\n"
                 "in place of address and port)",
         .needs = "the coordinator's address",
         .take =
             [](TParsing& p, const std::string& v) {
                 // The value is empty when the option ends the command line or another option
                 // follows. So "--coordinator --port 5000" runs the service on port 5000, while
                 // "--coordinator HOST --server" runs a dedicated host that registers with HOST.
                 if (v.empty())
                     p.coordinatorService = true;
                 p.options.coordinator = v;
                 return true;
             },
         .optionalArgument = true},
        {.name = "--public",
         .alias = "",
         .argument = "",
         .modes = ForHosting,
         .shownDefault = nullptr,
         .help = "list the game on the coordinator for everybody to see (default:\n"
                 "only who has the code can join)",
         .needs = "",
         .take =
             [](TParsing& p, const std::string&) {
                 // That this needs a coordinator's address cannot be checked here, since
                 // --coordinator may come later on the command line; settingError() does it after
                 // the last argument.
                 p.options.isPublic = true;
                 return true;
             }},
        {.name = "--record",
         .alias = "",
         .argument = "DIR",
         .modes = ForServer,
         .shownDefault = nullptr,
         .help = "the dedicated host writes each game it runs into a file of its\n"
                 "own in DIR (made where missing); off by default",
         .needs = "a folder",
         .take = [](TParsing& p, const std::string& v) { return takeText(v, p.options.recordDir); }},
        {.name = "--log-rate",
         .alias = "",
         .argument = "N",
         .modes = ForServer,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.logRate); },
         .help = "the dedicated host logs at most N lines a second of each kind\n"
                 "and counts the rest (default {default}; 0: every line)",
         .needs = "a number 0.." + std::to_string(MaxLogKindRate),
         .take = [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.logRate, 0, MaxLogKindRate); }},
        {.name = "--record-keep",
         .alias = "",
         .argument = "N",
         .modes = ForServer,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.recordKeep); },
         .help = "--record keeps the newest N games in DIR and deletes older\n"
                 "ones (default {default})",
         .needs = "a number 1.." + std::to_string(MaxRecordKeep),
         .take = [](TParsing& p, const std::string& v) { return takeNumber(v, p.options.recordKeep, 1, MaxRecordKeep); }},
        {.name = "--record-megabytes",
         .alias = "",
         .argument = "MB",
         .modes = ForServer,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.recordMegabytes); },
         .help = "--record keeps at most MB megabytes of games in DIR and\n"
                 "deletes the oldest (default {default}); a game's file ends at 8 MB",
         .needs = "a number of megabytes " + std::to_string(MinRecordMegabytes) + ".." + std::to_string(MaxRecordMegabytes),
         .take =
             [](TParsing& p, const std::string& v) {
                 // The lower limit is the 8 MB at which one game's file ends, so the space allowed
                 // in the folder has room for at least one game of full length: "8" passes, "7" is
                 // refused.
                 return takeNumber(v, p.options.recordMegabytes, MinRecordMegabytes, MaxRecordMegabytes);
             }},
        {.name = "--replay",
         .alias = "",
         .argument = "FILE",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "open a window that replays the recorded game in FILE",
         .needs = "a recording's file",
         .take =
             [](TParsing& p, const std::string& v) {
                 // The flag may be set before the value is checked, because a false from
                 // takeText() ends the parsing with an error and the flag is not looked at again.
                 p.replay = true;
                 return takeText(v, p.options.replayFile);
             }},
        {.name = "--export",
         .alias = "",
         .argument = "FILE OUT.gif",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "draw the recorded game in FILE as an animated GIF, no display\n"
                 "needed",
         .needs = "a recording's file and the GIF to write",
         .take =
             [](TParsing& p, const std::string& v) {
                 // The one row that uses two arguments: this function gets the recording,
                 // takeSecond the file to write. takeArguments() calls them in that order, and a
                 // missing or empty second value gives the same error as a missing first.
                 p.exporting = true;
                 return takeText(v, p.options.exportFile);
             },
         .takeSecond = [](TParsing& p, const std::string& v) { return takeText(v, p.options.exporting.out); }},
        {.name = "--size",
         .alias = "",
         .argument = "WxH",
         .modes = ForExport,
         .shownDefault =
             [](const TOptions& o) { return std::to_string(o.exporting.width) + "x" + std::to_string(o.exporting.height); },
         .help = "the exported picture's size in pixels (default {default})",
         .needs = "WIDTHxHEIGHT, each 1.." + std::to_string(MaxExportSide),
         .take =
             [](TParsing& p, const std::string& v) { return parseSize(v, p.options.exporting.width, p.options.exporting.height); }},
        {.name = "--from",
         .alias = "",
         .argument = "SHOT",
         .modes = ForExport,
         .shownDefault = nullptr,
         .help = "export from the state before shot SHOT (1 is the first shot,\n"
                 "last the last one; default: from the start)",
         .needs = "a shot's number from 1, or last",
         .take = [](TParsing& p, const std::string& v) { return parseShotNumber(v, p.options.exporting.fromShot); }},
        {.name = "--to",
         .alias = "",
         .argument = "SHOT",
         .modes = ForExport,
         .shownDefault = nullptr,
         .help = "export up to the state after shot SHOT (default: to the end)",
         .needs = "a shot's number from 1, or last",
         .take = [](TParsing& p, const std::string& v) { return parseShotNumber(v, p.options.exporting.toShot); }},
        {.name = "--max-frames",
         .alias = "",
         .argument = "N",
         .modes = ForExport,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.exporting.maxFrames); },
         .help = "draw at most N pictures; a longer export is refused before it\n"
                 "starts (default {default})",
         .needs = "a number 1.." + std::to_string(MaxExportFramesAllowed),
         .take =
             [](TParsing& p, const std::string& v) {
                 // At least one picture must be allowed, so "0" is faulty and does not mean "no
                 // limit", as it does for --turn-time.
                 return takeNumber(v, p.options.exporting.maxFrames, 1, MaxExportFramesAllowed);
             }},
        {.name = "--watch",
         .alias = "",
         .argument = "ADDRESS",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "open a window that shows the game of the host at ADDRESS live,\n"
                 "as a spectator (ADDRESS as for --bot, its port the game's)",
         .needs = "a host's address",
         .take =
             [](TParsing& p, const std::string& v) {
                 // Chooses the mode like --replay does, but --port and --watch-port may stand
                 // beside it, on either side; combinationError() refuses the rest by name.
                 p.watching = true;
                 return takeText(v, p.options.watchAddress);
             }},
        {.name = "--watch-port",
         .alias = "",
         .argument = "N",
         .modes = ForSpectators,
         .shownDefault = nullptr,
         .help = "the TCP port the host streams its games to spectators on, and\n"
                 "the one --watch connects to (default: the game's port + 1;\n"
                 "0: the host streams to none); for the lobby's host too",
         .needs = "a port number 0..65535",
         .take =
             [](TParsing& p, const std::string& v) {
                 std::uint16_t port = 0;
                 // Read into a 16-bit local, so that 65535 is the largest port and "65536" is
                 // refused. 0 has to pass: it is the way to say that the host streams to nobody,
                 // which differs from leaving the option out.
                 if (!parseNumber(v, port))
                     return false;
                 p.options.watchPort = port;
                 return true;
             }},
        {.name = "--max-spectators",
         .alias = "",
         .argument = "N",
         .modes = ForHosting,
         .shownDefault = [](const TOptions& o) { return std::to_string(o.maxSpectators); },
         .help = "the host lets at most N spectators watch at once (default\n"
                 "{default}, at most 1000); for the lobby's host and the\n"
                 "dedicated host",
         .needs = "a number 0.." + std::to_string(MaxSpectatorsLimit),
         .take =
             [](TParsing& p, const std::string& v) {
                 // 0 is a valid limit here, unlike for --max-per-address, whose lowest value is 1.
                 return takeNumber(v, p.options.maxSpectators, 0, MaxSpectatorsLimit);
             }},
        {.name = "--version",
         .alias = "",
         .argument = "",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "print the name and version",
         .needs = "",
         .take =
             [](TParsing& p, const std::string&) {
                 // Sets the mode directly instead of a flag, because parseOptions() returns as
                 // soon as finished is set and so never comes to modeOf(). An earlier --server
                 // changes nothing about that.
                 p.options.mode = TRunMode::Version;
                 p.finished = true;
                 return true;
             }},
        {.name = "--help",
         .alias = "-h",
         .argument = "",
         .modes = ForAll,
         .shownDefault = nullptr,
         .help = "print this help",
         .needs = "",
         .take =
             [](TParsing& p, const std::string&) {
                 // As for --version, later arguments are not read: "--help --nosuch" prints the
                 // help, while "--nosuch --help" fails at the first argument.
                 p.options.mode = TRunMode::Help;
                 p.finished = true;
                 return true;
             }},
    };
    return rows;
}

// Finds the row whose name or alias is exactly arg, or null when there is none. A value joined to
// its option, as in "--port=5000", matches no row, so takeArguments() reports it as an unknown
// option.
const TOptionRow* findRow(const std::string& arg)
{
    // An empty alias has to be skipped: an empty argument on the command line would otherwise
    // equal it and be taken for --port, the first row without an alias.
    for (const TOptionRow& row : optionTable())
        if (arg == row.name || (!row.alias.empty() && arg == row.alias))
            return &row;
    return nullptr;
}

// The single bit that a row's modes must contain for the option to pass in this mode.
unsigned maskOf(TRunMode mode)
{
    switch (mode) {
    case TRunMode::Server:
        return ForServer;
    case TRunMode::Bot:
        return ForBot;
    case TRunMode::List:
        return ForList;
    case TRunMode::Export:
        return ForExport;
    case TRunMode::Watch:
        return ForWatch;
    // Coordinator, Help and Version do not get this far, as parseOptions() returns before asking.
    // For a replay combinationError() has left only --replay itself, which belongs to every mode,
    // and the export's options, which have no ForLobby bit and so are refused.
    case TRunMode::Replay:
    case TRunMode::Lobby:
    case TRunMode::Coordinator:
    case TRunMode::Help:
    case TRunMode::Version:
        return ForLobby;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that warns of unhandled enumerators can point here when a mode is added.
    return ForLobby;
}

// "--nick works only with --bot", and so on: what the option needs, in one line.
std::string misplacedText(std::string_view option, unsigned modes)
{
    const std::string name(option);
    // Each test is for the whole mask, not for a bit in it: ForHosting contains ForServer, and a
    // bit test would tell the user of --mode that it works only with --server.
    if (modes == ForBot)
        return name + " works only with --bot";
    if (modes == ForServer)
        return name + " works only with --server";
    if (modes == ForList)
        return name + " works only with --list";
    if (modes == ForExport)
        return name + " works only with --export";
    if (modes == ForHosting)
        return name + " does not work with --bot";
    if (modes == ForSpectators)
        return name + " does not work with --bot";
    if (modes == ForLobby)
        return name + " works only for the lobby, not with --server or --bot";
    return name + " does not work here";
}

// The column where --help's texts start, and the width of the note below the options.
constexpr std::size_t HelpColumn = 22;
// Counted in characters without the line's end; a line of exactly 80 still fits.
constexpr std::size_t NoteWidth = 80;

// "  --port N            TCP port ...", each further line of the help indented to its column.
std::string usageLines(const TOptionRow& row, const TOptions& defaults)
{
    // The head is the name and its argument behind two blanks. "  --turn-time SECONDS" has 21
    // characters and gets one blank up to column 22; "  --mode turns|together" has 23, so its help
    // starts on the next line. At exactly 22 it moves down as well, since no blank would be left
    // between the two.
    std::string head = "  ";
    head += row.name;
    if (!row.argument.empty()) {
        head += ' ';
        head += row.argument;
    }
    std::string help(row.help);
    if (row.shownDefault != nullptr) {
        constexpr std::string_view Placeholder = "{default}";
        // Only the first "{default}" of a help text is replaced, so a text should name it once. A
        // row may have shownDefault without the placeholder; its help is then printed as it
        // stands.
        const std::size_t at = help.find(Placeholder);
        if (at != std::string::npos)
            help.replace(at, Placeholder.size(), row.shownDefault(defaults));
    }
    const std::string indent(HelpColumn, ' ');
    // A name and argument too long for their column put the help on a line of its own.
    std::string out = head.size() < HelpColumn ? head + std::string(HelpColumn - head.size(), ' ')
                                               : head + "\n" + indent;
    // The indent follows each line break inside the help. A help text must not end in '\n' itself:
    // the last break is added below, and one in the text would leave a line of blanks.
    for (const char c : help) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out + "\n";
}

// "a", "a and b", "a, b and c".
std::string listOf(const std::vector<std::string_view>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes in front of each name but the first. With three names, i = 1 gives ",
        // " and i = 2, the last, gives " and "; with two, i = 1 is already the last, so no comma
        // appears.
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// Which options need which mode, in words, wrapped at NoteWidth.
std::string modeNote()
{
    // A mask with its words for one option and for several, so the verb agrees with the list:
    // "--timeout needs --list", but "--size, --from, --to and --max-frames need --export".
    struct TClause {
        unsigned modes;
        std::string_view one;
        std::string_view several;
    };
    const TClause clauses[] = {
        {ForBot, "needs --bot", "need --bot"},
        {ForServer, "needs --server", "need --server"},
        {ForList, "needs --list", "need --list"},
        {ForExport, "needs --export", "need --export"},
        {ForHosting, "cannot go with --bot", "cannot go with --bot"},
        {ForSpectators, "cannot go with --bot", "cannot go with --bot"},
        {ForLobby, "works only for the lobby", "work only for the lobby"},
    };
    std::string note;
    for (const TClause& clause : clauses) {
        std::vector<std::string_view> names;
        // Equal masks, not shared bits: each row falls under one clause at most, and --mode is not
        // named again under --server because it carries that bit too. Rows with ForAll match no
        // clause and so stay out of the note.
        for (const TOptionRow& row : optionTable())
            if (row.modes == clause.modes)
                names.push_back(row.name);
        // A clause without options is passed over before the separator is added, so no "; " is
        // left standing alone.
        if (names.empty())
            continue;
        if (!note.empty())
            note += "; ";
        note += listOf(names) + " " + std::string(names.size() == 1 ? clause.one : clause.several);
    }
    // Has to return here: the code below replaces the last character of wrapped, which must not be
    // done to an empty string.
    if (note.empty())
        return note;
    note += ". --replay and --export go with no other option, --watch with --port and --watch-port only.";
    std::string wrapped;
    std::size_t lineStart = 0;
    std::size_t word = 0;
    // Copies the note word by word, each followed by a blank. word and lineStart are positions in
    // note, so end - lineStart is the length the line would have with this word.
    while (word < note.size()) {
        std::size_t end = note.find(' ', word);
        if (end == std::string::npos)
            end = note.size();
        // The line breaks before the word that would cross NoteWidth, by turning the blank behind
        // the previous word into '\n'. With lineStart 0, a word from 75 to 83 makes 83 > 80, so
        // the next line starts at 75. The test word > lineStart keeps a word longer than a whole
        // line from breaking in front of itself, where at the very start there is no blank to
        // replace.
        if (end - lineStart > NoteWidth && word > lineStart) {
            wrapped.back() = '\n';
            lineStart = word;
        }
        wrapped.append(note, word, end - word);
        wrapped += ' ';
        word = end + 1;
    }
    // The blank behind the last word becomes the line's end, so the note always ends in one '\n'.
    wrapped.back() = '\n';
    return wrapped;
}

// "203.0.113.5:28781", "[2001:db8::5]:28781": what "Server:" takes.
std::string joinHostAndPortText(const TInvitation& invitation)
{
    const std::string host = invitation.host.toStdString();
    const std::string port = std::to_string(invitation.port);
    // A colon in the host means an IPv6 address, which needs the brackets: without them its own
    // colons could not be told from the one before the port.
    return invitation.host.contains(QLatin1Char(':')) ? "[" + host + "]:" + port : host + ":" + port;
}

// The invitation link arg into options.joinAddress; a code's link goes to the coordinator as it
// is. The error in one line, or empty.
std::string takeInvitationLink(const std::string& arg, TOptions& options)
{
    // The argument comes in the encoding of the user's locale, so it is converted from that and
    // not taken as UTF-8.
    const QString link = QString::fromLocal8Bit(arg);
    std::string address = arg;
    // A link that carries a code is kept as typed, because the code has to be looked up first. Any
    // other link must hold a host and port, which are rewritten into the form that can be typed
    // under "Server:".
    if (!parseCodeInvitation(link)) {
        QString error;
        const std::optional<TInvitation> invitation = parseInvitation(link, &error);
        if (!invitation)
            return error.toStdString();
        address = joinHostAndPortText(*invitation);
    }
    // Checked after the link has been read, so a faulty second link reports its own fault and only
    // a good one this error. joinAddress is empty until the first link, which makes it the mark
    // for "already given".
    if (!options.joinAddress.empty())
        return "only one invitation at a time";
    options.joinAddress = address;
    return {};
}

} // namespace

// Puts the --help text together: the fixed head, one entry per row in the table's order, and the
// note about modes set off by an empty line.
std::string usageText()
{
    std::string out = "Usage: krachberg [options]\n"
                      "With no option the lobby window opens: host a game or join one.\n"
                      "With an invitation krachberg://ADDRESS:PORT it opens and joins that game.\n"
                      "\n"
                      "Options:\n";
    // A fresh TOptions, so --help shows the built-in defaults even when the command line has
    // changed some: "--port 5000 --help" does not show 5000.
    const TOptions defaults;
    for (const TOptionRow& row : optionTable())
        out += usageLines(row, defaults);
    const std::string note = modeNote();
    if (!note.empty())
        out += "\n" + note;
    return out;
}

std::string helpHint()
{
    return "Try 'krachberg --help' for more information.";
}

namespace {

// Takes each argument by its row of the table; the options given are kept in order, for the
// checks once the mode is known. Empty when every argument was understood.
std::string takeArguments(const std::vector<std::string>& args, TParsing& parsing,
                          std::vector<const TOptionRow*>& given)
{
    // finished is tested before each argument, so whatever follows --help or --version is not even
    // looked up. i also moves inside the loop, past each value that an option takes.
    for (std::size_t i = 0; i < args.size() && !parsing.finished; ++i) {
        const std::string& arg = args[i];
        const TOptionRow* row = findRow(arg);
        if (row == nullptr) {
            // The dash decides which error fits: "-x" is meant as an option, "foo" is not. The
            // link is tried only for arguments without one, and only after no row has matched.
            if (arg.starts_with("-"))
                return "unknown option: " + arg;
            // An invitation link, as the desktop hands it over: the lobby joins that game.
            if (isInvitationLink(QString::fromLocal8Bit(arg))) {
                std::string error = takeInvitationLink(arg, parsing.options);
                if (!error.empty())
                    return error;
                continue;
            }
            return "unexpected argument: " + arg + " (options start with --)";
        }
        // Made before the value is known, as a missing, a faulty and a bad second value all return
        // the same line, such as "--level needs 1, 2 or 3".
        std::string faulty = std::string(row->name) + " needs " + row->needs;
        std::string value;
        if (row->optionalArgument) {
            // An argument that starts with a dash is left where it is, and the next round reads it
            // as an option of its own.
            if (i + 1 < args.size() && !args[i + 1].starts_with("-"))
                value = args[++i];
        } else if (!row->argument.empty()) {
            if (i + 1 >= args.size())
                return faulty;
            // A required value is taken whatever it looks like: in "--delay -5" the "-5" is the
            // value and fails the range check, and "--name --server" names the host "--server" and
            // starts no dedicated host.
            value = args[++i];
        }
        // Options without a value come here with an empty one, which their functions ignore.
        if (!row->take(parsing, value))
            return faulty;
        // i moves on only when there is a further argument, as the size is tested first; a missing
        // second value therefore never reads past the end of args.
        if (row->takeSecond != nullptr && (i + 1 >= args.size() || !row->takeSecond(parsing, args[++i])))
            return faulty;
        // An option given twice is listed twice, and its later value has replaced the earlier one.
        given.push_back(row);
    }
    return {};
}

// The modes that cannot be combined, and the options that a recorded game takes none of.
std::string combinationError(const TParsing& parsing, const std::vector<const TOptionRow*>& given)
{
    if (parsing.server && parsing.bot)
        return "--server and --bot cannot be combined";
    // The test above has returned when both are set, so without --server it must be --bot that
    // stands beside --list.
    if (parsing.list && (parsing.server || parsing.bot))
        return std::string("--list and ") + (parsing.server ? "--server" : "--bot") + " cannot be combined";
    if (parsing.replay && parsing.exporting)
        return "--replay and --export cannot be combined";
    // Comes before the loop over the options, so that a second mode is answered as a bad
    // combination and not as an option that --watch does not take.
    if (parsing.watching && (parsing.replay || parsing.exporting || parsing.server || parsing.bot || parsing.list))
        return "--watch cannot be combined with --server, --bot, --list, --replay or --export";
    // A spectator's window takes where to watch and nothing else.
    if (parsing.watching)
        for (const TOptionRow* row : given)
            if (row->name != "--watch" && row->name != "--port" && row->name != "--watch-port")
                return std::string(row->name) + " does not work with --watch";
    // A recorded game is replayed or exported as it is: no other option changes it, but the
    // export's own for the export.
    if (parsing.replay || parsing.exporting) {
        // Only one of the two can be set here. The export's options pass the loop below for
        // --replay as well; misplacedError() then refuses them with the better text, such as
        // "--size works only with --export".
        const std::string_view own = parsing.replay ? "--replay" : "--export";
        for (const TOptionRow* row : given)
            if (row->name != own && row->modes != ForExport)
                return std::string(row->name) + " does not work with " + std::string(own);
    }
    return {};
}

// The coordinator is a service of its own: its port, nothing else.
std::string coordinatorServiceError(const std::vector<const TOptionRow*>& given)
{
    // Refuses the options that choose a mode as well: "--server --coordinator" without an address
    // ends here, since it asks for two services at once.
    for (const TOptionRow* row : given)
        if (row->name != "--coordinator" && row->name != "--port")
            return std::string(row->name) + " does not work with --coordinator alone";
    return {};
}

// Values that do not go together.
std::string settingError(const TOptions& options)
{
    // Runs before the options are checked against the mode, so --bot with --public and no
    // coordinator gives this message first.
    if (options.isPublic && options.coordinator.empty())
        return "--public needs --coordinator HOST";
    const TExportOptions& o = options.exporting;
    // Compares the two only when both are above 0. "--from 5 --to 3" is refused, while "--from 5
    // --to 5" passes and covers the one shot.
    if (o.fromShot > 0 && o.toShot > 0 && o.fromShot > o.toShot)
        return "--from names a shot after the one --to names";
    return {};
}

// Needs combinationError() to have passed: it leaves at most one of these flags set, so the order
// of the tests decides nothing. With none set the mode is the one a TOptions starts with.
TRunMode modeOf(const TParsing& parsing)
{
    if (parsing.watching)
        return TRunMode::Watch;
    if (parsing.replay)
        return TRunMode::Replay;
    if (parsing.exporting)
        return TRunMode::Export;
    if (parsing.list)
        return TRunMode::List;
    if (parsing.server)
        return TRunMode::Server;
    if (parsing.bot)
        return TRunMode::Bot;
    return parsing.options.mode;
}

// The first option given outside the mode's, in one line.
std::string misplacedError(TRunMode mode, const std::vector<const TOptionRow*>& given)
{
    for (const TOptionRow* row : given) {
        // One shared bit is enough: --watch-port, with ForSpectators, passes for the lobby, the
        // dedicated host and --watch, and is refused for --bot.
        if ((row->modes & maskOf(mode)) != 0)
            continue;
        // misplacedText() speaks of the option's own modes and would answer "--list --mode turns"
        // with "--mode does not work with --bot", though no --bot was given. For --list the text
        // names the mode in use.
        if (mode == TRunMode::List && row->modes != ForList)
            return std::string(row->name) + " does not work with --list";
        return misplacedText(row->name, row->modes);
    }
    return {};
}

} // namespace

// Every return carries the options as far as they were filled; they count only when the error is
// empty. The first fault found ends the work, so one call reports one error at most.
TParseResult parseOptions(const std::vector<std::string>& args)
{
    TParsing parsing;
    // The options given, checked against the mode once it is known.
    std::vector<const TOptionRow*> given;
    std::string error = takeArguments(args, parsing, given);
    // With --help or --version the mode is already set and the later checks are skipped: "--server
    // --bot x --help" shows the help and no complaint about the combination.
    if (!error.empty() || parsing.finished)
        return TParseResult{parsing.options, error};
    error = combinationError(parsing, given);
    if (!error.empty())
        return TParseResult{parsing.options, error};
    // Has to come before settingError(): "--coordinator --public" has an empty coordinator address
    // and would otherwise be told that --public needs one, instead of that it does not go with the
    // service.
    if (parsing.coordinatorService) {
        error = coordinatorServiceError(given);
        if (error.empty()) {
            parsing.options.mode = TRunMode::Coordinator;
            // The port field starts at the game's port, which is not the coordinator's, so it is
            // replaced unless the user named one.
            if (!parsing.portGiven)
                parsing.options.port = DefaultCoordinatorPort;
        }
        return TParseResult{parsing.options, error};
    }
    error = settingError(parsing.options);
    if (!error.empty())
        return TParseResult{parsing.options, error};
    parsing.options.mode = modeOf(parsing);
    // A link on the command line is no row of the table and so is not in given; misplacedError()
    // cannot see it, and it needs this check of its own.
    if (!parsing.options.joinAddress.empty() && parsing.options.mode != TRunMode::Lobby)
        return TParseResult{parsing.options, "an invitation link works only for the lobby"};
    error = misplacedError(parsing.options.mode, given);
    if (!error.empty())
        return TParseResult{parsing.options, error};
    return TParseResult{parsing.options, {}};
}

} // namespace krachberg
