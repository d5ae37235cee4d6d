#pragma once

#include "model/Spiel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace krachberg {

// Finding the games on the LAN: a lobby (or `krachberg --list`) sends a query datagram to the
// discovery port of every machine it can reach by broadcast or multicast, and every host
// there answers the sender with one datagram that tells its game. This is not the game's
// wire, which stays as it is; it is a small text format of its own, Windows-1252 like the
// game, lines ending in "\n":
//
//   query:  "KRACHBERG? 1\n", then padding up to DiscoveryQuerySize bytes (any bytes)
//   answer: "KRACHBERG! 1\n"
//           "port=5000\n"           the game's TCP port
//           "name=Annas Rechner\n"  the host's --name, at most MaxAnnouncedNameBytes
//           "mode=turns\n"          turns or together
//           "players=3\n"           players connected
//           "free=7\n"              slots free
//           "running=1\n"           1 while a game runs, else 0
//           "id=5f3a9c01\n"         the host's own random number, the same in every answer
//           "watch=5001\n"          from version 2, where the host streams to spectators:
//                                   their TCP port; missing (or 0) where it does not
//
// The number after the first word is the version of the format. A reader takes any version
// of 1 or more and the keys it knows, in any order, and skips lines it does not know, so a
// later version may add keys. An answer is never larger than the query it answers: a query
// is padded, and a host answers a query that is too small for its answer not at all. A
// forged sender address therefore never gets more bytes than were sent in its name.

// The UDP port every host answers on. Open it in a firewall beside the game's TCP port.
inline constexpr std::uint16_t DiscoveryPort = 28780;
// The size every query is padded to: room for an answer with the longest name.
inline constexpr qsizetype DiscoveryQuerySize = 256;
// A name is cut to this many bytes, so that every answer fits a padded query.
inline constexpr qsizetype MaxAnnouncedNameBytes = 64;
// The format's version of the answers this program writes; version 2 added the spectators'
// port. Queries stay at version 1: they ask nothing new.
inline constexpr int DiscoveryVersion = 2;
inline constexpr int DiscoveryQueryVersion = 1;
// A reader takes no answer larger than this: every answer fits the query it answers, and
// this program's queries are this size. A longer datagram is no answer to it.
inline constexpr qsizetype MaxDiscoveryAnswerBytes = DiscoveryQuerySize;
// A game has at most this many players and free slots; an answer that says more is read
// as saying this many.
inline constexpr std::int32_t MaxAnnouncedPlayers = SlotCount;

// What a host tells of its game.
struct TGameAnnouncement {
    std::uint16_t port = 0;
    QString name;
    TGameMode gameMode = TGameMode::TakeTurns;
    std::int32_t players = 0;
    std::int32_t free = 0;
    bool running = false;
    // Tells the answers of one host apart from another's when both reach the asker twice (by
    // IPv4 broadcast and by IPv6 multicast).
    std::uint32_t hostId = 0;
    // The spectators' TCP port (host/Spectators.h), 0 where the host streams to none.
    std::uint16_t watchPort = 0;

    friend bool operator==(const TGameAnnouncement&, const TGameAnnouncement&) = default;
};

// The padded query.
QByteArray discoveryQuery();
// True for a query of version 1 or later, padded or not.
bool isDiscoveryQuery(QByteArrayView datagram);

QByteArray discoveryAnswer(const TGameAnnouncement& game);
// The game of an answer; nothing when the datagram is no answer, is larger than
// MaxDiscoveryAnswerBytes, or lacks a key or a value that cannot be read. What a stranger
// may have written is made harmless rather than refused: control characters in the name
// become blanks and the name is cut to MaxAnnouncedNameBytes; players and free are clamped
// to 0..MaxAnnouncedPlayers, however many digits or whichever sign they came with.
std::optional<TGameAnnouncement> parseDiscoveryAnswer(QByteArrayView datagram);

// The answer to a datagram that arrived: nothing for anything but a query, and nothing when
// the answer would be larger than the query.
std::optional<QByteArray> answerTo(QByteArrayView datagram, const TGameAnnouncement& game);

// A name as it goes into an answer: control characters made blanks, cut to
// MaxAnnouncedNameBytes of Windows-1252.
QString announcedName(const QString& name);

} // namespace krachberg
