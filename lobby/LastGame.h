#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace krachberg {

// The game this lobby's player window last joined, kept in the settings so that a lobby
// started again after a crash can join it once more with the same nick name and take the
// waiting gun back ("Zurück ins Spiel"). A player who left with a goodbye has no gun waiting,
// and the memory goes then.
struct TLastGame {
    // As "Server:" took it, and the port the window connected to.
    QString server;
    std::uint16_t port = 0;
    QString nick;
    // When the game was last seen with the window connected to it.
    QDateTime seen;
    // The proof the host gave the window for coming back (protocol/RejoinToken.h), none from a
    // host that gives none; with it the gun comes back from another address too.
    std::optional<std::uint64_t> rejoinToken;

    // The game may still hold the gun at `now`: the host keeps a dropped player's gun for
    // its rejoin time, 90 seconds unless it was told otherwise, from when the window was last
    // connected.
    bool mayHoldGun(const QDateTime& now) const;
};

// The settings' keys.
inline constexpr const char* LastGameServerSetting = "lobby/lastGame/server";
inline constexpr const char* LastGamePortSetting = "lobby/lastGame/port";
inline constexpr const char* LastGameNickSetting = "lobby/lastGame/nick";
inline constexpr const char* LastGameSeenSetting = "lobby/lastGame/seen";
inline constexpr const char* LastGameTokenSetting = "lobby/lastGame/rejoinToken";

std::optional<TLastGame> loadLastGame();
// The settings file holds the rejoin token, so it is made readable to its owner alone.
void saveLastGame(const TLastGame& game);
void forgetLastGame();

} // namespace krachberg
