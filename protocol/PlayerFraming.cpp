#include "protocol/PlayerFraming.h"

#include "protocol/Messages.h"

#include <array>

namespace krachberg {

namespace {

constexpr qsizetype HeaderLength = 8; // "III-CCC:"

constexpr std::array<std::int32_t, 6> PlayerCodes = {PlayerCode::NickName, PlayerCode::NickNameRunning,
                                                    PlayerCode::Start,    PlayerCode::Shot,
                                                    PlayerCode::Chat,     PlayerCode::Leave};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when a header of the player with that prefix ("III-") and a player code starts at `at`.
bool headerAt(QByteArrayView bytes, qsizetype at, QByteArrayView prefix)
{
    if (at + HeaderLength > bytes.size() || bytes.sliced(at, prefix.size()) != prefix ||
        bytes[at + HeaderLength - 1] != ':')
        return false;
    std::int32_t code = 0;
    for (qsizetype i = at + prefix.size(); i < at + HeaderLength - 1; ++i) {
        if (!isDigit(bytes[i]))
            return false;
        code = code * 10 + (bytes[i] - '0');
    }
    for (const std::int32_t known : PlayerCodes)
        if (code == known)
            return true;
    return false;
}

} // namespace

TPlayerFramer::TPlayerFramer(std::int32_t id, qsizetype maxHeldBytes) : m_id(id), m_maxHeldBytes(maxHeldBytes) {}

bool TPlayerFramer::mayGoOn(QByteArrayView piece) const
{
    if (m_id < 0 || m_id > 999)
        return false;
    const QByteArray prefix = codeText(m_id) + '-';
    // A header that has not come whole yet: what came of it fits.
    if (piece.size() < HeaderLength) {
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const bool fits = i < prefix.size() ? piece[i] == prefix[i] : i == HeaderLength - 1 ? piece[i] == ':' : isDigit(piece[i]);
            if (!fits)
                return false;
        }
        return true;
    }
    // A shot before its third field: a cut there would be fired short, or fail.
    if (!headerAt(piece, 0, prefix) || piece.sliced(prefix.size(), 3) != codeText(PlayerCode::Shot))
        return false;
    const QByteArrayView payload = piece.sliced(HeaderLength);
    return payload.count(',') < 2 || payload.endsWith(',') || payload.endsWith('-') || payload.endsWith('+');
}

QList<QByteArray> TPlayerFramer::take(QByteArrayView read, bool moreWaiting)
{
    m_held.append(read);
    QList<QByteArray> messages = splitPlayerMessages(m_held, m_id);
    m_held.clear();
    QByteArray& last = messages.last();
    if ((moreWaiting || mayGoOn(last)) && last.size() <= m_maxHeldBytes) {
        m_held = std::move(last);
        messages.removeLast();
    }
    return messages;
}

QList<QByteArray> splitPlayerMessages(QByteArrayView read, std::int32_t id)
{
    if (id < 0 || id > 999)
        return {read.toByteArray()};
    const QByteArray prefix = codeText(id) + '-';
    QList<QByteArray> messages;
    qsizetype begin = 0;
    qsizetype from = 1;
    while (true) {
        qsizetype at = read.indexOf(prefix, from);
        while (at >= 0 && !headerAt(read, at, prefix))
            at = read.indexOf(prefix, at + 1);
        if (at < 0)
            break;
        messages.append(read.sliced(begin, at - begin).toByteArray());
        begin = at;
        from = at + 1;
    }
    messages.append(read.sliced(begin).toByteArray());
    return messages;
}

} // namespace krachberg
