#include "protocol/HostMessageFramer.h"

#include "protocol/Convert.h"
#include "protocol/Messages.h"

#include <algorithm>

namespace krachberg {

namespace {

// True when `rest` is empty or could be the beginning of a message header "CCC:".
bool startsLikeAHeader(QByteArrayView rest)
{
    for (qsizetype i = 0; i < qMin(rest.size(), HostHeaderLength); ++i) {
        const bool fits = i == HeaderFieldDigits ? rest[i] == ':' : rest[i] >= '0' && rest[i] <= '9';
        if (!fits)
            return false;
    }
    return true;
}

// Where a whole state message begins inside the message that starts at `bytes`, or -1. Such a
// state has its header and all its bytes in this read, and it closes the read or the next
// message's header follows it. Chat text that merely holds a header ("um 10:005:30") is no
// state: a state's length and the header behind it do not happen by chance.
qsizetype wholeStateInside(QByteArrayView bytes)
{
    for (qsizetype at = HostHeaderLength; at + StateMessageLength <= bytes.size(); ++at) {
        const std::optional<THostCode> code = hostHeaderAt(bytes, at);
        if (code && isStateCode(*code) && startsLikeAHeader(bytes.sliced(at + StateMessageLength)))
            return at;
    }
    return -1;
}

// Where a chat line of the host's own ("050:Krachberg: ") begins inside the message that
// starts at `bytes`, or -1: the host sends several of them in a row (a gun knocked out, then
// the winner), and they may arrive in one read.
qsizetype hostChatInside(QByteArrayView bytes)
{
    static const QByteArray line = hostMessage(THostCode::Chat, chatPayload(HostNick, {}));
    return bytes.size() > HostHeaderLength
               ? QByteArray::fromRawData(bytes.data(), bytes.size()).indexOf(line, HostHeaderLength)
               : -1;
}

// Where the message at the start of `bytes` ends, or -1 while a state message still waits for
// bytes. A state message has its fixed length. A welcome ("id,slot" holds no colon) ends where
// the header of the next message begins. Any other message runs to the end of the read,
// except that it ends where a whole state message begins: otherwise a chat that arrives
// together with the next move would swallow that move, and whatever came after it.
qsizetype messageEnd(QByteArrayView bytes)
{
    std::optional<THostCode> code;
    if (bytes.size() >= HeaderFieldDigits) {
        try {
            code = static_cast<THostCode>(StrToInt(bytes.first(HeaderFieldDigits)));
        } catch (const EConvertError&) {
            code = std::nullopt;
        }
    }
    if (code && isStateCode(*code))
        return bytes.size() < StateMessageLength ? -1 : StateMessageLength;
    if (code == THostCode::Welcome || code == THostCode::WelcomeRunning) {
        const qsizetype colon = bytes.size() > HostHeaderLength ? bytes.indexOf(':', HostHeaderLength) : -1;
        const qsizetype next = colon - HeaderFieldDigits;
        if (next >= HostHeaderLength && hostHeaderAt(bytes, next))
            return next;
        return bytes.size();
    }
    const qsizetype state = wholeStateInside(bytes);
    const qsizetype hostLine = hostChatInside(bytes);
    if (state < 0 && hostLine < 0)
        return bytes.size();
    if (state < 0 || hostLine < 0)
        return qMax(state, hostLine);
    return qMin(state, hostLine);
}

} // namespace

QList<QByteArray> THostMessageFramer::take(QByteArrayView read)
{
    m_pending.append(read);
    QList<QByteArray> messages;
    while (!m_pending.isEmpty()) {
        // A message's first digits left over behind a whole one wait for the rest of its
        // header; a short read of its own is a message as it stands.
        if (!messages.isEmpty() && m_pending.size() < HeaderFieldDigits &&
            std::all_of(m_pending.cbegin(), m_pending.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            break;
        const qsizetype end = messageEnd(m_pending);
        if (end < 0)
            break;
        messages.append(m_pending.first(end));
        m_pending.remove(0, end);
    }
    return messages;
}

} // namespace krachberg
