#include "protocol/Messages.h"

#include "protocol/Convert.h"

namespace krachberg {

bool IsStateCode(std::int32_t hostCode)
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

QByteArray CodeText(std::int32_t code)
{
    return QByteArray::number(code).rightJustified(3, '0');
}

QByteArray HostMessage(std::int32_t code, QByteArrayView payload)
{
    QByteArray m = CodeText(code);
    m += ':';
    m.append(payload);
    return m;
}

QByteArray PlayerMessage(QByteArrayView prefix, std::int32_t code, QByteArrayView payload)
{
    QByteArray m(prefix.data(), prefix.size());
    m += CodeText(code);
    m += ':';
    m.append(payload);
    return m;
}

QByteArray WelcomePayload(std::int32_t id, std::int32_t slot)
{
    return QByteArray::number(id) + ',' + QByteArray::number(slot);
}

THostMessage ParseHostMessage(QByteArrayView message)
{
    THostMessage m;
    m.Code = StrToInt(message.first(qMin<qsizetype>(3, message.size())));
    if (message.size() > 4)
        m.Payload = message.sliced(4).toByteArray();
    return m;
}

TPlayerMessage ParsePlayerMessage(QByteArrayView message)
{
    auto field = [&](qsizetype from, qsizetype length) {
        if (from >= message.size())
            return QByteArrayView();
        return message.sliced(from, qMin(length, message.size() - from));
    };
    TPlayerMessage m;
    m.Id = StrToInt(field(0, 3));
    m.Code = StrToInt(field(4, 3));
    if (message.size() > 8)
        m.Payload = message.sliced(8).toByteArray();
    return m;
}

QByteArray WelcomePrefix(QByteArrayView payload)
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

std::int32_t WelcomeSlot(QByteArrayView payload)
{
    const qsizetype comma = payload.indexOf(',');
    return StrToInt(comma < 0 ? payload : payload.sliced(comma + 1));
}

TShotRequest ParseShotPayload(QByteArrayView payload)
{
    // Each field runs to the next comma; a missing comma leaves an empty field, which fails.
    auto next = [&payload]() {
        const qsizetype comma = payload.indexOf(',');
        const QByteArrayView field = comma < 0 ? QByteArrayView() : payload.first(comma);
        payload = comma < 0 ? payload : payload.sliced(comma + 1);
        return StrToInt(field);
    };
    TShotRequest shot;
    shot.Slot = next();
    shot.Angle = next();
    shot.Speed = StrToInt(payload);
    return shot;
}

QList<QByteArray> THostMessageFramer::Take(QByteArrayView read)
{
    m_pending.append(read);
    QList<QByteArray> messages;
    while (!m_pending.isEmpty()) {
        bool isState = false;
        if (m_pending.size() >= 3) {
            try {
                isState = IsStateCode(StrToInt(QByteArrayView(m_pending).first(3)));
            } catch (const EConvertError&) {
                isState = false;
            }
        }
        if (!isState) {
            messages.append(m_pending);
            m_pending.clear();
            break;
        }
        if (m_pending.size() < StateMessageLength)
            break;
        messages.append(m_pending.first(StateMessageLength));
        m_pending.remove(0, StateMessageLength);
    }
    return messages;
}

} // namespace krachberg
