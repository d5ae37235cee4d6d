#include "protocol/Messages.h"

#include "protocol/Convert.h"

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

TShotReading readShotPayload(QByteArrayView payload)
{
    TShotReading reading;
    TShotRequest shot;
    std::int32_t* const fields[] = {&shot.slot, &shot.angle, &shot.speed};
    for (std::int32_t* field : fields) {
        const qsizetype comma = field == &shot.speed ? -1 : payload.indexOf(',');
        // A missing comma leaves an empty field, which fails, as parseShotPayload does.
        const QByteArrayView text = field == &shot.speed ? payload : comma < 0 ? QByteArrayView() : payload.first(comma);
        const std::optional<std::int32_t> value = tryStrToInt(text);
        if (!value) {
            reading.badField = text.toByteArray();
            return reading;
        }
        *field = *value;
        if (comma >= 0)
            payload = payload.sliced(comma + 1);
    }
    reading.shot = shot;
    return reading;
}

std::optional<TPlayerHeader> readPlayerHeader(QByteArrayView message)
{
    auto field = [&](qsizetype from, qsizetype length) {
        if (from >= message.size())
            return QByteArrayView();
        return message.sliced(from, qMin(length, message.size() - from));
    };
    const std::optional<std::int32_t> id = tryStrToInt(field(0, 3));
    const std::optional<std::int32_t> code = tryStrToInt(field(4, 3));
    if (!id || !code)
        return std::nullopt;
    return TPlayerHeader{*id, *code};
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

} // namespace krachberg
