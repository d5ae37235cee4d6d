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

// True for the codes whose header ends a message inside a read wherever it stands: the host
// sends several chat lines in a row (a gun knocked out, then the winner), and a welcome
// that gives a gun back may follow a chat line in one read.
bool endsAnyMessage(std::optional<THostCode> code)
{
    return code == THostCode::Chat || code == THostCode::Welcome || code == THostCode::WelcomeRunning ||
           code == THostCode::StartedBy;
}

bool isHostCode(std::optional<THostCode> code)
{
    return code && (isStateCode(*code) || endsAnyMessage(code));
}

// Where the header of such a message begins inside the message that starts at `bytes`, or -1.
qsizetype hostChatInside(QByteArrayView bytes)
{
    for (qsizetype at = HostHeaderLength; at + HostHeaderLength <= bytes.size(); ++at)
        if (endsAnyMessage(hostHeaderAt(bytes, at)))
            return at;
    return -1;
}

// Where the message at the start of `bytes` ends, or -1 while a state message still waits for
// bytes. A state message has its fixed length. A welcome ("id,slot" holds no colon) ends where
// the header of the next message begins. Any other message runs to the end of the read,
// except that it ends where a whole state message begins: otherwise a chat that arrives
// together with the next move would swallow that move, and whatever came after it.
qsizetype messageEnd(QByteArrayView bytes)
{
    std::optional<THostCode> code;
    if (bytes.size() >= HeaderFieldDigits)
        if (const std::optional<std::int32_t> number = tryStrToInt(bytes.first(HeaderFieldDigits)))
            code = static_cast<THostCode>(*number);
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

QByteArray neutralChatLine(QByteArrayView line)
{
    QByteArray neutral;
    neutral.reserve(line.size() + 8);
    for (qsizetype at = 0; at < line.size(); ++at) {
        // Three digits and the colon: the blank goes before the colon.
        if (at >= HeaderFieldDigits && line[at] == ':' && isHostCode(hostHeaderAt(line, at - HeaderFieldDigits)))
            neutral += ' ';
        neutral += line[at];
    }
    return neutral;
}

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
