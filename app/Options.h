#pragma once

#include "host/TurnTime.h"
#include "protocol/Rejoin.h"
#include "toolkit/DefaultPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krachberg {

enum class TRunMode { Lobby, Server, Bot, Help, Version };

// The command line of build/krachberg.
struct TOptions {
    TRunMode mode = TRunMode::Lobby;
    std::uint16_t port = DefaultPort;          // --port: hosting and joining
    std::optional<std::uint32_t> seed;         // --seed: reproducible landscapes and winds
    std::int32_t gameMode = 0;                 // --mode turns|together (dedicated host, lobby)
    std::string botAddress;                    // --bot ADDRESS
    std::string nick = "Computer";             // --nick (bot)
    std::int32_t level = 3;                    // --level 1|2|3 (bot)
    bool start = false;                        // --start (bot asks to start when invited)
    std::int32_t delayMs = 800;                // --delay MS (bot)
    std::int32_t turnTimeS = DefaultTurnTimeS; // --turn-time SECONDS (host), 0 for no limit
    std::int32_t games = 0;                    // --games N (bot leaves after N games; 0 plays on)
    std::int32_t rejoinTimeS = DefaultRejoinTimeS; // --rejoin-time SECONDS (host), 0: a break is a leave
    std::int32_t reconnectS = 0;               // --reconnect SECONDS (bot); DefaultRejoinTimeS with --games
};

struct TParseResult {
    TOptions options;
    std::string error; // empty when the command line was understood
};

// An option that belongs to another mode (--nick without --bot, --mode with --bot) is an
// error, as is anything not understood; the error is one line.
TParseResult parseOptions(const std::vector<std::string>& args);
std::string usageText();
// The line printed after an error, pointing to --help.
std::string helpHint();

} // namespace krachberg
