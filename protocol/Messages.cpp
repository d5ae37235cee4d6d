/*
 * Builds and reads the messages that host and players exchange, each a header of three-digit
 * fields followed by a payload. The writers build on each other: codeText pads a number, and
 * hostMessage and playerMessage join header and payload. Reading comes in two strengths:
 * headerFieldAt, hostHeaderAt and playerHeaderAt accept plain digits only, so they can look for a
 * header at a given place in a run of bytes, while the parse functions go through StrToInt and
 * throw on a bad field. readPlayerHeader and readShotPayload report a failure in their result
 * instead. No state is kept between calls.
 */
#include "protocol/Messages.h"

#include "protocol/Convert.h"

namespace krachberg {

namespace {

// Shortens the field where the message ends, because sliced must not reach past it. Three bytes
// from position 4 of a 5-byte message give one byte; from position 5 they give an empty view.
QByteArrayView fieldOf(QByteArrayView message, qsizetype from, qsizetype length)
{
    if (from >= message.size())
        return {};
    return message.sliced(from, qMin(length, message.size() - from));
}

} // namespace

bool isStateCode(THostCode code)
{
    switch (code) {
    case THostCode::WaitForPlayers:
    case THostCode::InviteToStart:
    case THostCode::NextMove:
    case THostCode::GameOver:
    case THostCode::NewLandscape:
        return true;
    case THostCode::Welcome:
    case THostCode::StartedBy:
    case THostCode::Chat:
    case THostCode::WelcomeRunning:
        return false;
    }
    // Codes are cast from whatever number a header held, so values without an enumerator do arrive
    // and end up here.
    return false;
}

bool isPlayerCode(TPlayerCode code)
{
    switch (code) {
    case TPlayerCode::NickName:
    case TPlayerCode::NickNameRunning:
    case TPlayerCode::Start:
    case TPlayerCode::Shot:
    case TPlayerCode::Chat:
    case TPlayerCode::Leave:
        return true;
    }
    return false;
}

// Pads but does not shorten: 7 gives "007", while 1000 keeps its four digits and would shift all
// that follows. A number for a header field must lie within 0..MaxClientId.
QByteArray codeText(std::int32_t number)
{
    return QByteArray::number(number).rightJustified(HeaderFieldDigits, '0');
}

QByteArray codeText(THostCode code)
{
    return codeText(static_cast<std::int32_t>(code));
}

QByteArray codeText(TPlayerCode code)
{
    return codeText(static_cast<std::int32_t>(code));
}

QByteArray playerPrefix(std::int32_t id)
{
    return codeText(id) + '-';
}

QByteArray hostMessage(THostCode code, QByteArrayView payload)
{
    QByteArray m = codeText(code);
    m += ':';
    m.append(payload);
    return m;
}

// The prefix is copied unchecked. It has to be the four bytes "III-", or the code will not stand
// where the readers look for it.
QByteArray playerMessage(QByteArrayView prefix, TPlayerCode code, QByteArrayView payload)
{
    QByteArray m(prefix.data(), prefix.size());
    m += codeText(code);
    m += ':';
    m.append(payload);
    return m;
}

QByteArray stateMessage(THostCode code, const TSpiel& spiel)
{
    const std::string state = spiel.StateToString();
    // The view points into the local string, so this relies on hostMessage copying the bytes
    // before it returns.
    return hostMessage(code, QByteArrayView(state.data(), static_cast<qsizetype>(state.size())));
}

std::optional<std::int32_t> headerFieldAt(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + HeaderFieldDigits > bytes.size())
        return std::nullopt;
    std::int32_t number = 0;
    for (qsizetype i = at; i < at + HeaderFieldDigits; ++i) {
        // Signs and blanks fail here, so "-12" is no header field. "020" is built up as 0, 2, 20.
        if (bytes[i] < '0' || bytes[i] > '9')
            return std::nullopt;
        number = number * 10 + (bytes[i] - '0');
    }
    return number;
}

std::optional<THostCode> hostHeaderAt(QByteArrayView bytes, qsizetype at)
{
    // The length is tested first because the colon is then read by its index.
    if (at < 0 || at + HostHeaderLength > bytes.size() || bytes[at + HostHeaderLength - 1] != ':')
        return std::nullopt;
    const std::optional<std::int32_t> code = headerFieldAt(bytes, at);
    if (!code)
        return std::nullopt;
    // A number without an enumerator comes back too, so the caller has to test the code, as
    // isRecordableMessage does with isStateCode.
    return static_cast<THostCode>(*code);
}

std::optional<TPlayerCode> playerHeaderAt(QByteArrayView bytes, qsizetype at, QByteArrayView prefix)
{
    // The eight bytes tested first cover a "III-" prefix, so the slice stays in range; a prefix
    // longer than the whole header would break that.
    if (at < 0 || at + PlayerHeaderLength > bytes.size() || bytes.sliced(at, prefix.size()) != prefix ||
        bytes[at + PlayerHeaderLength - 1] != ':')
        return std::nullopt;
    const std::optional<std::int32_t> code = headerFieldAt(bytes, at + PlayerPrefixLength);
    if (!code)
        return std::nullopt;
    return static_cast<TPlayerCode>(*code);
}

THostMessage parseHostMessage(QByteArrayView message)
{
    THostMessage m;
    // A message may be shorter than its header: "12" still reads as code 12 with an empty payload.
    m.code = static_cast<THostCode>(StrToInt(fieldOf(message, 0, HeaderFieldDigits)));
    if (message.size() > HostHeaderLength)
        m.payload = message.sliced(HostHeaderLength).toByteArray();
    return m;
}

TPlayerMessage parsePlayerMessage(QByteArrayView message)
{
    TPlayerMessage m;
    m.id = StrToInt(fieldOf(message, 0, HeaderFieldDigits));
    m.code = static_cast<TPlayerCode>(StrToInt(fieldOf(message, PlayerPrefixLength, HeaderFieldDigits)));
    if (message.size() > PlayerHeaderLength)
        m.payload = message.sliced(PlayerHeaderLength).toByteArray();
    return m;
}

bool isMessageOf(QByteArrayView message, std::int32_t id)
{
    const std::optional<TPlayerHeader> header = readPlayerHeader(message.first(qMin(message.size(), PlayerHeaderLength)));
    return header && header->id == id && isPlayerCode(header->code);
}

QByteArray welcomePayload(std::int32_t id, std::int32_t slot)
{
    return QByteArray::number(id) + ',' + QByteArray::number(slot);
}

QByteArray welcomePrefix(QByteArrayView payload)
{
    const qsizetype comma = payload.indexOf(',');
    // p is the 1-based position of the comma, 0 without one.
    const qsizetype p = comma < 0 ? 0 : comma + 1;
    QByteArray prefix;
    // Zeros fill the id up to three digits. For "7,2" p is 2, so 4 - 2 = 2 zeros and the "7" make
    // "007-". For "123,0" p is 4 and no zero is added; a longer id is kept whole and gives a
    // longer prefix.
    if (p <= 1)
        prefix = QByteArray(HeaderFieldDigits, '0');
    else if (p <= HeaderFieldDigits)
        prefix = QByteArray(HeaderFieldDigits + 1 - p, '0');
    if (p > 1)
        prefix.append(payload.first(p - 1));
    prefix += '-';
    return prefix;
}

std::int32_t welcomeSlot(QByteArrayView payload)
{
    const qsizetype comma = payload.indexOf(',');
    // All that follows the first comma is read as one number, so a second comma becomes part of
    // its text.
    return StrToInt(comma < 0 ? payload : payload.sliced(comma + 1));
}

QByteArray shotPayload(std::int32_t slot, QByteArrayView angle, QByteArrayView speed)
{
    QByteArray payload = QByteArray::number(slot);
    payload += ',';
    payload.append(angle);
    payload += ',';
    payload.append(speed);
    return payload;
}

TShotReading readShotPayload(QByteArrayView payload)
{
    TShotReading reading;
    TShotRequest shot;
    std::int32_t* const fields[] = {&shot.slot, &shot.angle, &shot.speed};
    for (std::int32_t* field : fields) {
        // The speed takes the whole rest, so a fourth value would become part of its text. In
        // "1,45" the slot reads 1, then the angle finds no comma: its text is empty, not "45", and
        // so is badField.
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
    // Set only once all three fields are read, so shot is either complete or absent.
    reading.shot = shot;
    return reading;
}

std::optional<TPlayerHeader> readPlayerHeader(QByteArrayView message)
{
    const std::optional<std::int32_t> id = tryStrToInt(fieldOf(message, 0, HeaderFieldDigits));
    const std::optional<std::int32_t> code = tryStrToInt(fieldOf(message, PlayerPrefixLength, HeaderFieldDigits));
    // Only integers are asked for here; isMessageOf adds the test for a known player code.
    if (!id || !code)
        return std::nullopt;
    return TPlayerHeader{*id, static_cast<TPlayerCode>(*code)};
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
    // Each call of next moves payload past the field it read, so the order of these statements
    // decides which value goes where.
    shot.slot = next();
    shot.angle = next();
    shot.speed = StrToInt(payload);
    return shot;
}

QByteArray startPayload(std::int32_t slot)
{
    return QByteArray::number(slot);
}

std::int32_t parseStartPayload(QByteArrayView payload)
{
    return StrToInt(payload);
}

QByteArray chatPayload(QByteArrayView nick, QByteArrayView text)
{
    QByteArray payload(nick.data(), nick.size());
    // Nothing is escaped, so a ": " inside the nick looks the same as this separator.
    payload += ": ";
    payload.append(text);
    return payload;
}

} // namespace krachberg
