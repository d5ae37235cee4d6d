#include "protocol/PlayerFraming.h"

#include "protocol/Messages.h"


namespace krachberg {

namespace {

// True when a header of the player with that prefix ("III-") and a player code starts at `at`.
bool headerAt(QByteArrayView bytes, qsizetype at, QByteArrayView prefix)
{
    const std::optional<TPlayerCode> code = playerHeaderAt(bytes, at, prefix);
    return code && isPlayerCode(*code);
}

} // namespace

TPlayerFramer::TPlayerFramer(std::int32_t id, qsizetype maxHeldBytes) : m_id(id), m_maxHeldBytes(maxHeldBytes) {}

bool TPlayerFramer::mayGoOn(QByteArrayView piece) const
{
    if (m_id < 0 || m_id > MaxClientId)
        return false;
    const QByteArray prefix = playerPrefix(m_id);
    // A header that has not come whole yet: what came of it fits.
    if (piece.size() < PlayerHeaderLength) {
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const bool fits = i < prefix.size()                ? piece[i] == prefix[i]
                              : i == PlayerHeaderLength - 1 ? piece[i] == ':'
                                                              : piece[i] >= '0' && piece[i] <= '9';
            if (!fits)
                return false;
        }
        return true;
    }
    // A shot before its third field: a cut there would be fired short, or fail.
    if (playerHeaderAt(piece, 0, prefix) != TPlayerCode::Shot)
        return false;
    const QByteArrayView payload = piece.sliced(PlayerHeaderLength);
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
    if (id < 0 || id > MaxClientId)
        return {read.toByteArray()};
    const QByteArray prefix = playerPrefix(id);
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
