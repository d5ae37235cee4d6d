/*
 * Writes and reads recordings of a game: a text header with a version, then entries of a time, a
 * length and one host message. A recording is recordingHeader once, followed by a recordEntry for
 * each message that isRecordableMessage accepts. readRecording applies the same test again, so
 * what it returns without an error holds chat and state messages in order of time. Data that stops
 * inside an entry keeps its earlier messages and is marked as cut, while wrong content gives an
 * error and no messages.
 */
#include "protocol/Recording.h"

#include "protocol/Messages.h"

#include <QFile>

namespace krachberg {

namespace {

constexpr char Magic[] = "Krachberg-Aufnahme ";
// The literal's closing zero byte is not written, which leaves 19 bytes.
constexpr qsizetype MagicLength = sizeof Magic - 1;
// A version number has at most this many digits; more is not a header of ours.
constexpr qsizetype MaxVersionDigits = 9;
// Four bytes of time, then four bytes of message length.
constexpr qsizetype RecordHeadBytes = 8;

// Writes the highest byte first, whatever the machine's own order: 258 becomes 0, 0, 1, 2.
void putU32(QByteArray& out, std::uint32_t value)
{
    out.append(static_cast<char>(value >> 24));
    out.append(static_cast<char>(value >> 16));
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value));
}

std::uint32_t getU32(QByteArrayView bytes, qsizetype at)
{
    std::uint32_t value = 0;
    // The cast to unsigned char keeps a byte of 128 or more from being sign-extended over the
    // higher bits. The caller makes sure that four bytes are there.
    for (qsizetype k = 0; k < 4; ++k)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

TRecordingRead failed(QString error)
{
    TRecordingRead read;
    read.error = std::move(error);
    return read;
}

} // namespace

QByteArray recordingHeader()
{
    return QByteArray(Magic) + QByteArray::number(RecordingVersion) + '\n';
}

QByteArray recordEntry(std::uint32_t timeMs, QByteArrayView message)
{
    // Release builds drop this check, so a caller has to keep to the limit itself;
    // isRecordableMessage tests it.
    Q_ASSERT_X(static_cast<std::uint64_t>(message.size()) <= MaxRecordedMessageBytes, "recordEntry",
               "a recorded message fits its length limit");
    QByteArray out;
    out.reserve(RecordHeadBytes + message.size());
    putU32(out, timeMs);
    putU32(out, static_cast<std::uint32_t>(message.size()));
    out.append(message);
    return out;
}

bool isRecordableMessage(QByteArrayView message)
{
    if (static_cast<std::uint64_t>(message.size()) > MaxRecordedMessageBytes)
        return false;
    const std::optional<THostCode> code = hostHeaderAt(message);
    // Chat may have any length up to the limit, while a state message must be exactly 4 + 247 =
    // 251 bytes. Other codes, such as a welcome, are refused.
    if (code == THostCode::Chat)
        return true;
    if (!code || !isStateCode(*code))
        return false;
    return message.size() == StateMessageLength;
}

TRecordingRead readRecording(QByteArrayView bytes)
{
    if (bytes.size() > MaxRecordingBytes)
        return failed(QStringLiteral("is larger than a recording can be (%1 bytes at most)").arg(MaxRecordingBytes));
    // Data shorter than the magic is compared as far as it goes, so "Krach" is reported as a
    // header cut short and not as something foreign.
    const qsizetype compared = std::min(bytes.size(), MagicLength);
    if (bytes.isEmpty() || bytes.first(compared) != QByteArrayView(Magic, compared))
        return failed(QStringLiteral("is not a Krachberg recording"));
    if (bytes.size() == compared)
        return failed(QStringLiteral("ends inside its header"));

    qsizetype at = MagicLength;
    std::int64_t version = 0;
    qsizetype digits = 0;
    // A tenth digit ends the loop and then fails the newline test, so version cannot overflow.
    while (at < bytes.size() && isDigit(bytes[at]) && digits < MaxVersionDigits) {
        version = version * 10 + (bytes[at] - '0');
        ++digits;
        ++at;
    }
    if (at == bytes.size())
        return failed(QStringLiteral("ends inside its header"));
    if (digits == 0 || bytes[at] != '\n')
        return failed(QStringLiteral("is not a Krachberg recording"));
    if (version != RecordingVersion)
        return failed(QStringLiteral("is a recording of version %1; this program reads version %2")
                          .arg(version)
                          .arg(RecordingVersion));
    ++at;

    TRecordingRead read;
    std::vector<TRecordedMessage>& messages = read.recording.messages;
    std::uint32_t lastTime = 0;
    while (at < bytes.size()) {
        const qsizetype number = static_cast<qsizetype>(messages.size()) + 1;
        if (bytes.size() - at < RecordHeadBytes) {
            read.recording.cut = true;
            break;
        }
        const std::uint32_t time = getU32(bytes, at);
        const std::uint32_t length = getU32(bytes, at + 4);
        // Tested before the remaining size, so an impossible length is an error and does not pass
        // for a cut recording.
        if (length > MaxRecordedMessageBytes)
            return failed(QStringLiteral("message %1 is %2 bytes long, more than a message can be")
                              .arg(number)
                              .arg(length));
        // Equal times are allowed, as several messages may fall into the same millisecond.
        if (time < lastTime)
            return failed(QStringLiteral("message %1 goes back in time").arg(number));
        // At least eight bytes remain at this point, so the subtraction cannot go below zero.
        if (bytes.size() - at - RecordHeadBytes < static_cast<qsizetype>(length)) {
            read.recording.cut = true;
            break;
        }
        const QByteArrayView message = bytes.sliced(at + RecordHeadBytes, length);
        if (!isRecordableMessage(message))
            return failed(QStringLiteral("message %1 is not one the host sends to all players").arg(number));
        // Copied because the view points into the caller's bytes, which need not outlive the
        // result.
        messages.push_back({time, message.toByteArray()});
        lastTime = time;
        // A state message of 251 bytes moves the position on by 259.
        at += RecordHeadBytes + length;
    }
    return read;
}

TRecordingRead readRecordingFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    // One byte more than the limit tells a file that is too large from one just at it.
    const QByteArray bytes = file.read(MaxRecordingBytes + 1);
    // A read can fail after it has delivered some bytes; without this test they could pass for a
    // cut recording.
    if (file.error() != QFileDevice::NoError)
        return failed(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    return readRecording(bytes);
}

} // namespace krachberg
