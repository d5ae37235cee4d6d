#include "protocol/Messages.h"

#include "protocol/Convert.h"

#include <algorithm>

namespace krachberg {

bool isStateCode(std::int32_t hostCode)
{
    switch (hostCode) {
    case HostCode::WaitForPlayers:
    case HostCode::InviteToStart:
    case HostCode::NextMove:
    case HostCode::GameOver:
    case HostCode::NewLandscape:
        return true;
    }
    return false;
}

QByteArray codeText(std::int32_t code)
{
    return QByteArray::number(code).rightJustified(3, '0');
}

QByteArray hostMessage(std::int32_t code, QByteArrayView payload)
{
    QByteArray m = codeText(code);
    m += ':';
    m.append(payload);
    return m;
}

QByteArray playerMessage(QByteArrayView prefix, std::int32_t code, QByteArrayView payload)
{
    QByteArray m(prefix.data(), prefix.size());
    m += codeText(code);
    m += ':';
    m.append(payload);
    return m;
}

QByteArray welcomePayload(std::int32_t id, std::int32_t slot)
{
    return QByteArray::number(id) + ',' + QByteArray::number(slot);
}

THostMessage parseHostMessage(QByteArrayView message)
{
    THostMessage m;
    m.code = StrToInt(message.first(qMin<qsizetype>(3, message.size())));
    if (message.size() > 4)
        m.payload = message.sliced(4).toByteArray();
    return m;
}

TPlayerMessage parsePlayerMessage(QByteArrayView message)
{
    auto field = [&](qsizetype from, qsizetype length) {
        if (from >= message.size())
            return QByteArrayView();
        return message.sliced(from, qMin(length, message.size() - from));
    };
    TPlayerMessage m;
    m.id = StrToInt(field(0, 3));
    m.code = StrToInt(field(4, 3));
    if (message.size() > 8)
        m.payload = message.sliced(8).toByteArray();
    return m;
}

QByteArray welcomePrefix(QByteArrayView payload)
{
    const qsizetype comma = payload.indexOf(',');
    // p is the 1-based position of the comma, 0 without one.
    const qsizetype p = comma < 0 ? 0 : comma + 1;
    QByteArray prefix;
    if (p <= 1)
        prefix = "000";
    else if (p < 4)
        prefix = QByteArray(4 - p, '0');
    if (p > 1)
        prefix.append(payload.first(p - 1));
    prefix += '-';
    return prefix;
}

std::int32_t welcomeSlot(QByteArrayView payload)
{
    const qsizetype comma = payload.indexOf(',');
    return StrToInt(comma < 0 ? payload : payload.sliced(comma + 1));
}

TShotRequest parseShotPayload(QByteArrayView payload)
{
    // Each field runs to the next comma; a missing comma leaves an empty field, which fails.
    auto next = [&payload]() {
        const qsizetype comma = payload.indexOf(',');
        const QByteArrayView field = comma < 0 ? QByteArrayView() : payload.first(comma);
        payload = comma < 0 ? payload : payload.sliced(comma + 1);
        return StrToInt(field);
    };
    TShotRequest shot;
    shot.slot = next();
    shot.angle = next();
    shot.speed = StrToInt(payload);
    return shot;
}

namespace {

// The code of a header "CCC:" that starts at `at`, or -1 when none starts there.
std::int32_t HeaderCodeAt(QByteArrayView bytes, qsizetype at)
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
        if (isStateCode(HeaderCodeAt(bytes, at)) && startsLikeAHeader(bytes.sliced(at + StateMessageLength)))
            return at;
    }
    return -1;
}

// Where a chat line of the host's own ("050:Krachberg: ") begins inside the message that
// starts at `bytes`, or -1: the host sends several of them in a row (a gun knocked out, then
// the winner), and they may arrive in one read.
qsizetype hostChatInside(QByteArrayView bytes)
{
    static const QByteArray line = hostMessage(HostCode::Chat, QByteArray(HostNick) + ": ");
    return bytes.size() > 4 ? QByteArray::fromRawData(bytes.data(), bytes.size()).indexOf(line, 4) : -1;
}

// Where the message at the start of `bytes` ends, or -1 while a state message still waits for
// bytes. A state message has its fixed length. A welcome ("id,slot" holds no colon) ends where
// the header of the next message begins. Any other message runs to the end of the read,
// except that it ends where a whole state message begins: otherwise a chat that arrives
// together with the next move would swallow that move, and whatever came after it.
qsizetype messageEnd(QByteArrayView bytes)
{
    std::int32_t code = -1;
    if (bytes.size() >= 3) {
        try {
            code = StrToInt(bytes.first(3));
        } catch (const EConvertError&) {
            code = -1;
        }
    }
    if (isStateCode(code))
        return bytes.size() < StateMessageLength ? -1 : StateMessageLength;
    if (code == HostCode::Welcome || code == HostCode::WelcomeRunning) {
        const qsizetype colon = bytes.size() > 4 ? bytes.indexOf(':', 4) : -1;
        if (colon >= 7 && HeaderCodeAt(bytes, colon - 3) >= 0)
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
