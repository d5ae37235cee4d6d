#pragma once

#include "model/Spiel.h"
#include "protocol/InvitationCode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace krachberg {

// The coordinator's line protocol: a host that nobody can reach keeps one TCP connection to
// a coordinator and gets an invitation code; a player who has the code asks the coordinator
// for the host's address, or for a ticket to the relay, which pairs two outbound connections
// and copies bytes between them. This is not the game's wire; the game's bytes cross the
// relay untouched. Lines are Windows-1252 like the game, end in "\n", and are at most
// MaxCoordinationLineBytes long with it; fields are separated by one blank, and a name, the
// only field that may hold blanks, is always last.
//
// The first line of a connection says what it is, with the version of the protocol after
// the first word (CoordinationVersion; a coordinator answers "ERR version" and closes for one
// it does not speak):
//
//   HOST 1 PORT PUBLIC CLAIM MODE PLAYERS FREE RUNNING NAME   a host registers; PORT its game
//                     port, PUBLIC 1 to be listed, CLAIM "-" or "CODE/KEY" to get back the code
//                     it had (after its connection broke), MODE turns|together, RUNNING 0|1
//     <- CODE K7M2-QX9P KEY   its code, and the key that claims it back
//     <- REACH direct|relay   after the coordinator tried to connect to the game port
//     -> BEAT PLAYERS FREE RUNNING   every HeartbeatIntervalMs; nothing else keeps it listed
//     <- RELAY TICKET ADDRESS  a player at ADDRESS (as the coordinator saw it) waits at the
//                     relay; the host connects to the relay with "RELAY 1 TICKET"
//   JOIN 1 CODE direct|relay   a player asks for a code's host, by preference
//     <- DIRECT ADDRESS PORT   the host answers there (the coordinator has tried it)
//     <- TICKET TICKET         connect to the relay with "RELAY 1 TICKET"
//   LIST 1                     the public games
//     <- GAME CODE MODE PLAYERS FREE RUNNING direct|relay NAME   one line each, then END
//   RELAY 1 TICKET             one side of a relay pair; both sides get "PAIRED" once the other
//                     has come, and from then on the connection carries the game's bytes
//   <- ERR WORD                what went wrong (TCoordinationError); the coordinator closes
//
// The relay runs on the coordinator's port: what a connection is, its first line tells.
inline constexpr int CoordinationVersion = 1;
// Room for the longest line, a registration with a name of MaxAnnouncedNameBytes.
inline constexpr qsizetype MaxCoordinationLineBytes = 256;
// Tickets are 128 random bits and keys 64, in hexadecimal.
inline constexpr qsizetype TicketHexDigits = 32;
inline constexpr qsizetype KeyHexDigits = 16;

// A host says that it is alive this often; a heartbeat is one short line.
inline constexpr std::int64_t HeartbeatIntervalMs = 30000;
// A host is dropped (and its entry leaves the list) this long after its last line: two
// heartbeats lost in a row, not one late one.
inline constexpr std::int64_t RegistrationLifetimeMs = 60000;
// A ticket is good for this long after it was given, and once; a player's program uses it
// within a second, and a ticket seen on the way is worthless soon.
inline constexpr std::int64_t TicketLifetimeMs = 20000;
// What a host tells of its game, at registration and in every heartbeat.
struct TListedGameInfo {
    TGameMode gameMode = TGameMode::TakeTurns;
    std::int32_t players = 0;
    std::int32_t free = 0;
    bool running = false;
    QString name;

    friend bool operator==(const TListedGameInfo&, const TListedGameInfo&) = default;
};

struct TCodeClaim {
    TInvitationCode code = 0;
    QByteArray key;
    friend bool operator==(const TCodeClaim&, const TCodeClaim&) = default;
};

// To the coordinator.
struct THostRegistration {
    std::uint16_t gamePort = 0;
    bool isPublic = false;
    std::optional<TCodeClaim> claim;
    TListedGameInfo game;
    friend bool operator==(const THostRegistration&, const THostRegistration&) = default;
};
struct THeartbeat {
    std::int32_t players = 0;
    std::int32_t free = 0;
    bool running = false;
    friend bool operator==(const THeartbeat&, const THeartbeat&) = default;
};
struct TJoinRequest {
    TInvitationCode code = 0;
    bool wantRelay = false;
    friend bool operator==(const TJoinRequest&, const TJoinRequest&) = default;
};
struct TListRequest {
    friend bool operator==(const TListRequest&, const TListRequest&) = default;
};
struct TRelayHello {
    QByteArray ticket;
    friend bool operator==(const TRelayHello&, const TRelayHello&) = default;
};
using TToCoordinator = std::variant<THostRegistration, THeartbeat, TJoinRequest, TListRequest, TRelayHello>;

// From the coordinator.
enum class TCoordinationError {
    Version, // the protocol's version is not spoken here
    Bad,     // a line that cannot be read, or out of place
    Unknown, // no host has this code
    Busy,    // too many lookups (or registrations, relay pairs) from this address
    Full,    // the coordinator is at its limit
    Ticket,  // no such ticket, used already or expired
    Gone,    // the host did not come to the relay
};
struct TCodeGiven {
    TInvitationCode code = 0;
    QByteArray key;
    friend bool operator==(const TCodeGiven&, const TCodeGiven&) = default;
};
struct TReachability {
    bool direct = false;
    friend bool operator==(const TReachability&, const TReachability&) = default;
};
struct TRelayRequest {
    QByteArray ticket;
    QString joiner;
    friend bool operator==(const TRelayRequest&, const TRelayRequest&) = default;
};
struct TDirectAnswer {
    QString address;
    std::uint16_t port = 0;
    friend bool operator==(const TDirectAnswer&, const TDirectAnswer&) = default;
};
struct TTicketAnswer {
    QByteArray ticket;
    friend bool operator==(const TTicketAnswer&, const TTicketAnswer&) = default;
};
struct TListedGame {
    TInvitationCode code = 0;
    TListedGameInfo game;
    bool direct = false;
    friend bool operator==(const TListedGame&, const TListedGame&) = default;
};
struct TListEnd {
    friend bool operator==(const TListEnd&, const TListEnd&) = default;
};
struct TPaired {
    friend bool operator==(const TPaired&, const TPaired&) = default;
};
struct TCoordinationFailure {
    TCoordinationError error = TCoordinationError::Bad;
    friend bool operator==(const TCoordinationFailure&, const TCoordinationFailure&) = default;
};
using TFromCoordinator = std::variant<TCodeGiven, TReachability, TRelayRequest, TDirectAnswer, TTicketAnswer,
                                      TListedGame, TListEnd, TPaired, TCoordinationFailure>;

// One line each, "\n" at its end; a name is cut as the LAN search cuts it (announcedName).
QByteArray coordinationLine(const TToCoordinator& message);
QByteArray coordinationLine(const TFromCoordinator& message);
// A line without its "\n"; nothing for one that is not a message of its side, has a field
// that cannot be read, or is longer than MaxCoordinationLineBytes.
std::optional<TToCoordinator> parseToCoordinator(QByteArrayView line);
std::optional<TFromCoordinator> parseFromCoordinator(QByteArrayView line);
// The first line of a connection whose version is not CoordinationVersion: its verb is one of
// the first lines' and its second field a number that is not ours.
bool isOtherVersion(QByteArrayView line);

// Cuts a stream into lines: append what was read, then take the whole lines one by one
// (without "\n"), so that a reader can stop at "PAIRED" and take the game's bytes after it
// as they are. A line longer than MaxCoordinationLineBytes makes it overflowed() for good.
class TLineReader {
public:
    void append(QByteArrayView bytes);
    std::optional<QByteArray> nextLine();
    bool overflowed() const { return m_overflowed; }
    qsizetype buffered() const { return m_buffer.size(); }
    // What came after the last line taken.
    QByteArray takeRest();

private:
    QByteArray m_buffer;
    bool m_overflowed = false;
};

} // namespace krachberg
