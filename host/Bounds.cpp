/*
 * Judges and trims the raw bytes of a player. Two functions copy at most a fixed number of leading
 * bytes, and the third reads a piece's header to tell whether it belongs to the expected client.
 */
#include "host/Bounds.h"

#include "host/Limits.h"
#include "protocol/Convert.h"
#include "protocol/Messages.h"

namespace krachberg {

namespace {

bool isPlayerCode(std::int32_t code)
{
    switch (code) {
    case PlayerCode::NickName:
    case PlayerCode::NickNameRunning:
    case PlayerCode::Start:
    case PlayerCode::Shot:
    case PlayerCode::Chat:
    case PlayerCode::Leave:
        return true;
    }
    return false;
}

} // namespace

QByteArray cutNickName(QByteArrayView wire)
{
    // `first` needs a length within the view, hence the smaller of the two; a shorter name is
    // copied whole.
    return wire.first(qMin<qsizetype>(wire.size(), MaxNickNameBytes)).toByteArray();
}

QByteArray cutChatLine(QByteArrayView wire)
{
    return wire.first(qMin<qsizetype>(wire.size(), MaxChatLineBytes)).toByteArray();
}

bool isMessageOf(QByteArrayView piece, std::int32_t id)
{
    // The header alone: the payload of a flood need not be copied to be judged.
    constexpr qsizetype HeaderLength = 8; // "III-CCC:"
    try {
        const TPlayerMessage m = parsePlayerMessage(piece.first(qMin(piece.size(), HeaderLength)));
        return m.id == id && isPlayerCode(m.code);
    } catch (const EConvertError&) {
        // A header field that is no integer makes the parser throw, which here is just a "no".
        return false;
    }
}

} // namespace krachberg
