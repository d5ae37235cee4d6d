#pragma once

#include "host/TurnTime.h"
#include "toolkit/DefaultPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krachberg {

enum class TRunMode { Lobby, Server, Bot, Help, Version };

// The command line of build/krachberg.
struct TOptions {
    TRunMode Mode = TRunMode::Lobby;
    std::uint16_t Port = DefaultPort;          // --port: hosting and joining
    std::optional<std::uint32_t> Seed;         // --seed: reproducible landscapes and winds
    std::int32_t GameMode = 0;                 // --mode turns|together (dedicated host, lobby)
    std::string BotAddress;                    // --bot ADDRESS
    std::string Nick = "Computer";             // --nick (bot)
    std::int32_t Level = 3;                    // --level 1|2|3 (bot)
    bool Start = false;                        // --start (bot asks to start when invited)
    std::int32_t DelayMs = 800;                // --delay MS (bot)
    std::int32_t TurnTimeS = DefaultTurnTimeS; // --turn-time SECONDS (host), 0 for no limit
    std::int32_t Games = 0;                    // --games N (bot leaves after N games; 0 plays on)
};

struct TParseResult {
    TOptions Options;
    std::string Error; // empty when the command line was understood
};

// An option that belongs to another mode (--nick without --bot, --mode with --bot) is an
// error, as is anything not understood; the error is one line.
TParseResult ParseOptions(const std::vector<std::string>& args);
std::string UsageText();
// The line printed after an error, pointing to --help.
std::string HelpHint();

} // namespace krachberg
