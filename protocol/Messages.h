#pragma once

#include "model/Spiel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <optional>

namespace krachberg {

// Host to player: "CCC:" and the payload. Player to host: "III-CCC:" and the payload, where
// III is the client id. No delimiter, no length: a message is what one read brings.

// The host's codes. A message may carry any other three digits, which a player ignores.
enum class THostCode : std::int32_t {
    Welcome = 1,          // id,slot while no game runs
    WaitForPlayers = 2,   // state
    InviteToStart = 3,    // state
    StartedBy = 4,        // nick name; this host never sends it
    NextMove = 5,         // state
    GameOver = 6,         // state
    Chat = 50,            // nick, ": ", text
    NewLandscape = 100,   // state
    WelcomeRunning = 999, // id,slot while a game runs
};

// The player's codes; the host ignores any other.
enum class TPlayerCode : std::int32_t {
    NickName = 1,        // answer to a host 001
    NickNameRunning = 2, // answer to a host 999
    Start = 10,          // own slot
    Shot = 20,           // slot,angle,speed (angle and speed as typed)
    Chat = 50,           // nick, ": ", text
    Leave = 999,         // "Bye"
};

// A header field (a code, an id) is three decimal digits with leading zeros.
inline constexpr qsizetype HeaderFieldDigits = 3;
// "CCC:"
inline constexpr qsizetype HostHeaderLength = HeaderFieldDigits + 1;
// "III-": the id of a player message and its dash, what a player window keeps as its prefix.
inline constexpr qsizetype PlayerPrefixLength = HeaderFieldDigits + 1;
// "III-CCC:"
inline constexpr qsizetype PlayerHeaderLength = PlayerPrefixLength + HeaderFieldDigits + 1;
// The largest number a header field holds: ids beyond it would not fit a player message.
inline constexpr std::int32_t MaxClientId = 999;

// The nick name of the host's own chat lines.
inline constexpr char HostNick[] = "Krachberg";
// What a player sends with its leave.
inline constexpr char LeavePayload[] = "Bye";

// The host messages whose payload is the 247-byte state string.
bool isStateCode(THostCode code);
bool isPlayerCode(TPlayerCode code);
inline constexpr qsizetype StateMessageLength = HostHeaderLength + 247;
static_assert(StateMessageLength == HostHeaderLength + StateStringLength, "a state message is its code and the state string");

// The writers. A number goes into a header field as three digits with leading zeros.
QByteArray codeText(std::int32_t number);
QByteArray codeText(THostCode code);
QByteArray codeText(TPlayerCode code);
// "III-" for that id.
QByteArray playerPrefix(std::int32_t id);
QByteArray hostMessage(THostCode code, QByteArrayView payload = {});
QByteArray playerMessage(QByteArrayView prefix, TPlayerCode code, QByteArrayView payload = {});
// The code and the game's state string as it is now.
QByteArray stateMessage(THostCode code, const TSpiel& spiel);

// The strict readers: the number of HeaderFieldDigits digits at `at`, and the code of a host
// header "CCC:" at `at`; none when the bytes are not that (or run out).
std::optional<std::int32_t> headerFieldAt(QByteArrayView bytes, qsizetype at);
std::optional<THostCode> hostHeaderAt(QByteArrayView bytes, qsizetype at = 0);
// The code of a player header "III-CCC:" at `at` whose id field holds exactly `prefix`.
std::optional<TPlayerCode> playerHeaderAt(QByteArrayView bytes, qsizetype at, QByteArrayView prefix);

struct THostMessage {
    THostCode code{};
    QByteArray payload;
};

struct TPlayerMessage {
    std::int32_t id = 0;
    TPlayerCode code{};
    QByteArray payload;
};

// The readers of the game itself: both throw EConvertError when a header field is no
// integer. Characters 4 (host) and 4 and 8 (player) are not examined.
THostMessage parseHostMessage(QByteArrayView message);
TPlayerMessage parsePlayerMessage(QByteArrayView message);
// The header of a player message alone, as parsePlayerMessage reads it: the payload of a
// flood need not be copied to be judged. True when its fields are integers, the first is
// that id and the second a player code.
bool isMessageOf(QByteArrayView message, std::int32_t id);

// The welcome payload "id,slot": the prefix is the id padded with zeros to three digits and a
// "-" (000- without a comma); the slot is what follows the comma, or the whole payload
// without one. welcomeSlot throws EConvertError.
QByteArray welcomePayload(std::int32_t id, std::int32_t slot);
QByteArray welcomePrefix(QByteArrayView payload);
std::int32_t welcomeSlot(QByteArrayView payload);

struct TShotRequest {
    std::int32_t slot = 0;
    std::int32_t angle = 0;
    std::int32_t speed = 0;
};

// "slot,angle,speed", angle and speed as the player typed them.
QByteArray shotPayload(std::int32_t slot, QByteArrayView angle, QByteArrayView speed);
// Throws EConvertError on the first field that is no integer.
TShotRequest parseShotPayload(QByteArrayView payload);

// A start names the sender's own slot; parseStartPayload throws EConvertError.
QByteArray startPayload(std::int32_t slot);
std::int32_t parseStartPayload(QByteArrayView payload);

// "nick: text", both already on the wire; the host relays it as it came.
QByteArray chatPayload(QByteArrayView nick, QByteArrayView text);

// The same readings without an exception, for what the host reads of a stranger: a read
// that fails names the first field that is no integer in badField.
struct TShotReading {
    std::optional<TShotRequest> shot;
    QByteArray badField;
};
TShotReading readShotPayload(QByteArrayView payload);
// The header fields "III-CCC:" of a player message; none when either is no integer.
struct TPlayerHeader {
    std::int32_t id = 0;
    TPlayerCode code{};
};
std::optional<TPlayerHeader> readPlayerHeader(QByteArrayView message);

} // namespace krachberg
