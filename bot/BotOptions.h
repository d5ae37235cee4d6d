#pragma once

#include "bot/BotDefaults.h"
#include "client/PlayerSession.h"
#include "toolkit/DefaultPort.h"

#include <QString>

#include <cstdint>

namespace krachberg {

// What a computer player is told: by `krachberg --bot` (app/Options.h) or the lobby's
// "Computer".
struct TBotOptions {
    // The host's address, or an invitation code or its link (toolkit/ClientSocket.h).
    QString address;
    // Where a bare code is looked up: "HOST" or "HOST:PORT"; empty for none.
    QString coordinator;
    std::uint16_t port = DefaultPort;
    QString nick = QString::fromUtf8(DefaultBotNick.data(), qsizetype(DefaultBotNick.size()));
    std::int32_t level = DefaultBotLevel;
    // Asks to start a game when the host invites to one, and starts the next one after the
    // game over of a game it played.
    bool start = false;
    // How long it waits before each shot and before asking to start, so that people can
    // follow the game; firing together at levels 1 and 2 it waits at least a person's
    // reaction time before a shot. Any value is safe: below 0 counts as 0.
    std::int32_t delayMs = DefaultBotDelayMs;
    // Leaves after this many games that it played to their game over; 0 plays on.
    std::int32_t games = 0;
    // Seeds the aim error of levels 1 and 2.
    std::uint32_t seed = 0;
    // How long it tries to come back when its connection to the host is lost, in seconds, as
    // a player window does (client/PlayerSession.h); 0 ends it with the connection. A host that
    // refuses the connection has ended, and so does the computer player then.
    std::int32_t reconnectS = 0;
    // How often it tries; tests try faster.
    std::int32_t reconnectIntervalMs = ReconnectIntervalMs;
};

} // namespace krachberg
