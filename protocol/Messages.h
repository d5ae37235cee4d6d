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
namespace HostCode {
inline constexpr std::int32_t Welcome = 1;          // id,slot while no game runs
inline constexpr std::int32_t WaitForPlayers = 2;   // state
inline constexpr std::int32_t InviteToStart = 3;    // state
inline constexpr std::int32_t StartedBy = 4;        // nick name; this host never sends it
inline constexpr std::int32_t NextMove = 5;         // state
inline constexpr std::int32_t GameOver = 6;         // state
inline constexpr std::int32_t Chat = 50;            // nick, ": ", text
inline constexpr std::int32_t NewLandscape = 100;   // state
inline constexpr std::int32_t WelcomeRunning = 999; // id,slot while a game runs
} // namespace HostCode

namespace PlayerCode {
inline constexpr std::int32_t NickName = 1;        // answer to a host 001
inline constexpr std::int32_t NickNameRunning = 2; // answer to a host 999
inline constexpr std::int32_t Start = 10;          // own slot
inline constexpr std::int32_t Shot = 20;           // slot,angle,speed (angle and speed as typed)
inline constexpr std::int32_t Chat = 50;           // nick, ": ", text
inline constexpr std::int32_t Leave = 999;         // "Bye"
} // namespace PlayerCode

// The nick name of the host's own chat lines.
inline constexpr char HostNick[] = "Krachberg";

// The host messages whose payload is the 247-byte state string.
bool isStateCode(std::int32_t hostCode);
inline constexpr qsizetype StateMessageLength = 4 + 247;
static_assert(StateMessageLength == 4 + StateStringLength, "a state message is its code and the state string");

QByteArray codeText(std::int32_t code);  // three digits with leading zeros
QByteArray hostMessage(std::int32_t code, QByteArrayView payload = {});
QByteArray playerMessage(QByteArrayView prefix, std::int32_t code, QByteArrayView payload = {});
QByteArray welcomePayload(std::int32_t id, std::int32_t slot);

struct THostMessage {
    std::int32_t code = 0;
    QByteArray payload;
};

struct TPlayerMessage {
    std::int32_t id = 0;
    std::int32_t code = 0;
    QByteArray payload;
};

// Both throw EConvertError when a header field is no integer. Characters 4 (host) and 4 and
// 8 (player) are not examined.
THostMessage parseHostMessage(QByteArrayView message);
TPlayerMessage parsePlayerMessage(QByteArrayView message);

// The welcome payload "id,slot": the prefix is the id padded with zeros to three digits and a
// "-" (000- without a comma); the slot is what follows the comma, or the whole payload
// without one. welcomeSlot throws EConvertError.
QByteArray welcomePrefix(QByteArrayView payload);
std::int32_t welcomeSlot(QByteArrayView payload);

struct TShotRequest {
    std::int32_t slot = 0;
    std::int32_t angle = 0;
    std::int32_t speed = 0;
};

// "slot,angle,speed"; throws EConvertError on the first field that is no integer.
TShotRequest parseShotPayload(QByteArrayView payload);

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
    std::int32_t code = 0;
};
std::optional<TPlayerHeader> readPlayerHeader(QByteArrayView message);

} // namespace krachberg
