#pragma once

#include "bot/BotOptions.h"
#include "client/ExportLimits.h"
#include "client/ExportOptions.h"
#include "host/Limits.h"
#include "host/RecordLimits.h"
#include "host/TurnTime.h"
#include "model/Spiel.h"
#include "host/Limits.h"
#include "protocol/CoordinatorPort.h"
#include "protocol/Rejoin.h"
#include "toolkit/DefaultPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krachberg {

// How long `krachberg --list` waits for answers unless told, and the longest it may be told:
// a host on the LAN answers within milliseconds, a lost query is asked again in that time.
inline constexpr std::int32_t DefaultListTimeoutS = 2;
inline constexpr std::int32_t MaxListTimeoutS = 60;

enum class TRunMode { Lobby, Server, Bot, List, Help, Version, Replay, Export, Watch, Coordinator };

// The computer player of the command line tries to come back after a lost connection, as a
// player window does, unless --reconnect 0 says otherwise.
inline TBotOptions commandLineBot()
{
    TBotOptions bot;
    bot.reconnectS = DefaultRejoinTimeS;
    return bot;
}

// The command line of build/krachberg. The defaults here are those that --help shows.
struct TOptions {
    TRunMode mode = TRunMode::Lobby;
    std::uint16_t port = DefaultPort;                  // --port: hosting and joining
    std::optional<std::uint32_t> seed;                 // --seed: reproducible landscapes and winds
    TGameMode gameMode = TGameMode::TakeTurns;         // --mode turns|together (dedicated host, lobby)
    std::int32_t turnTimeS = DefaultTurnTimeS;         // --turn-time SECONDS (host), 0 for no limit
    std::int32_t rejoinTimeS = DefaultRejoinTimeS;     // --rejoin-time SECONDS (host), 0: a break is a leave
    std::int32_t maxPerAddress = DefaultMaxPerAddress; // --max-per-address N (host)
    // The computer player as --bot ADDRESS, --nick, --level, --start, --delay, --games and
    // --reconnect tell it; its port and seed are the ones above.
    TBotOptions bot = commandLineBot();
    std::int32_t logRate = LogKindRate.perSecond;      // --log-rate N (dedicated host): lines a second of each kind

    // Finding games on the LAN.
    std::string name;                          // --name NAME (hosting); empty: the host name
    bool internet = false;                     // --internet (dedicated host): map the port on the router
    // An invitation link krachberg://ADDRESS:PORT on the command line: the lobby opens a player
    // window that joins there ("ADDRESS:PORT"); empty: none.
    std::string joinAddress;
    std::int32_t listTimeoutS = DefaultListTimeoutS; // --timeout SECONDS (--list)
    // Games on the internet.
    std::string coordinator;                   // --coordinator HOST[:PORT] (hosting, bot, --list)
    bool isPublic = false;                     // --public (hosting): listed on the coordinator
    // Recorded games.
    std::string recordDir;                     // --record DIR (dedicated host); empty: off
    std::int32_t recordKeep = DefaultRecordKeep;           // --record-keep N: the newest N games stay
    std::int32_t recordMegabytes = DefaultRecordMegabytes; // --record-megabytes MB: and no more than this
    std::string replayFile;                    // --replay FILE
    std::string exportFile;                    // --export FILE OUT.gif: the recording
    // The picture as OUT.gif, --size WxH, --from SHOT, --to SHOT (0: from the start, to the
    // end; "last": LastShotOfRecording) and --max-frames N tell it.
    TExportOptions exporting;
    // Spectators.
    std::string watchAddress;                  // --watch ADDRESS
    std::optional<std::uint16_t> watchPort;    // --watch-port N; unset: the game port + 1, 0: none
    std::int32_t maxSpectators = DefaultMaxSpectators; // --max-spectators N (dedicated host)
};
// An exported picture is at most this many pixels wide and high: a GIF's sides are 16-bit, and
// beyond it every frame costs more than a viewer will show.
inline constexpr std::int32_t MaxExportSide = 4096;

// The bounds of the options that bound the --record folder and the export.
inline constexpr std::int32_t MaxRecordKeep = 1000000;
inline constexpr std::int32_t MinRecordMegabytes = static_cast<std::int32_t>(MaxRecordedGameBytes / (1024 * 1024));
inline constexpr std::int32_t MaxRecordMegabytes = 1024 * 1024;
inline constexpr std::int32_t MaxExportFramesAllowed = 1000000;

struct TParseResult {
    TOptions options;
    std::string error; // empty when the command line was understood
};

// An option that belongs to another mode (--nick without --bot, --mode with --bot) is an
// error, as is anything not understood; the error is one line. --help and --version end the
// parsing where they stand.
TParseResult parseOptions(const std::vector<std::string>& args);
std::string usageText();
// The line printed after an error, pointing to --help.
std::string helpHint();

} // namespace krachberg
