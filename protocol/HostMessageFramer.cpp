#include "protocol/HostMessageFramer.h"

#include "protocol/Convert.h"
#include "protocol/Messages.h"

#include <algorithm>

namespace krachberg {

namespace {

// The code of a header "CCC:" that starts at `at`, or -1 when none starts there.
std::int32_t headerCodeAt(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size() || bytes[at + 3] != ':')
        return -1;
    std::int32_t code = 0;
    for (qsizetype i = at; i < at + 3; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return -1;
        code = code * 10 + (bytes[i] - '0');
    }
    return code;
}

// True when `rest` is empty or could be the beginning of a message header "CCC:".
bool startsLikeAHeader(QByteArrayView rest)
{
    for (qsizetype i = 0; i < qMin<qsizetype>(rest.size(), 4); ++i) {
        const bool fits = i == 3 ? rest[i] == ':' : rest[i] >= '0' && rest[i] <= '9';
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
    for (qsizetype at = 4; at + StateMessageLength <= bytes.size(); ++at) {
        if (isStateCode(headerCodeAt(bytes, at)) && startsLikeAHeader(bytes.sliced(at + StateMessageLength)))
            return at;
    }
    return -1;
}

// True for the codes whose header ends a message inside a read wherever it stands: the host
// sends several chat lines in a row (a gun knocked out, then the winner), and a welcome
// that gives a gun back may follow a chat line in one read.
bool endsAnyMessage(std::int32_t code)
{
    return code == HostCode::Chat || code == HostCode::Welcome || code == HostCode::WelcomeRunning ||
           code == HostCode::StartedBy;
}

bool isHostCode(std::int32_t code)
{
    return isStateCode(code) || endsAnyMessage(code);
}

// Where the header of such a message begins inside the message that starts at `bytes`, or -1.
qsizetype hostChatInside(QByteArrayView bytes)
{
    for (qsizetype at = 4; at + 4 <= bytes.size(); ++at)
        if (endsAnyMessage(headerCodeAt(bytes, at)))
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
    std::int32_t code = -1;
    if (bytes.size() >= 3)
        code = tryStrToInt(bytes.first(3)).value_or(-1);
    if (isStateCode(code))
        return bytes.size() < StateMessageLength ? -1 : StateMessageLength;
    if (code == HostCode::Welcome || code == HostCode::WelcomeRunning) {
        const qsizetype colon = bytes.size() > 4 ? bytes.indexOf(':', 4) : -1;
        if (colon >= 7 && headerCodeAt(bytes, colon - 3) >= 0)
            return colon - 3;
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
        if (at >= 3 && line[at] == ':' && isHostCode(headerCodeAt(line, at - 3)))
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
        if (!messages.isEmpty() && m_pending.size() < 3 &&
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
