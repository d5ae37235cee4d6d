/*
 * Turns a byte stream cut at arbitrary points into whole recorded messages. Each piece is appended
 * to m_buffer; readHeader takes the header line off its front once, then feed cuts off whole
 * records and leaves the rest for the next call. An error is final: the buffer is emptied and
 * later pieces are ignored, but messages completed before the damage are still returned.
 */
#include "protocol/RecordingStream.h"

#include <algorithm>

namespace krachberg {

namespace {

constexpr qsizetype RecordHeadBytes = 8;
// As the file's reader: a version has at most so many digits.
constexpr qsizetype MaxVersionDigits = 9;

std::uint32_t getU32(QByteArrayView bytes, qsizetype at)
{
    std::uint32_t value = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed; 00 00
    // 01 02 gives 258.
    for (qsizetype k = 0; k < 4; ++k)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

} // namespace

// The header as a file's reader takes it (protocol/Recording.h): the magic, the version's
// digits and a line feed, of this version only.
bool TRecordingStream::readHeader()
{
    const QByteArray header = recordingHeader();
    const QByteArray magic = header.first(header.indexOf(' ') + 1);
    // Only the bytes that have come are compared, so a wrong first byte is refused at once while a
    // right but short start waits.
    const qsizetype compared = std::min(m_buffer.size(), magic.size());
    if (QByteArrayView(m_buffer).first(compared) != QByteArrayView(magic).first(compared)) {
        m_error = QStringLiteral("is not a Krachberg recording");
        m_buffer.clear();
        return false;
    }
    if (compared < magic.size())
        return false;
    qsizetype at = magic.size();
    std::int64_t version = 0;
    while (at < m_buffer.size() && at - magic.size() < MaxVersionDigits && m_buffer[at] >= '0' && m_buffer[at] <= '9')
        version = version * 10 + (m_buffer[at++] - '0');
    // The digits may go on in the next piece, so only a byte after them ends the version. False
    // with m_error empty means wait; nothing is consumed, and the next call parses from the magic
    // again.
    if (at == m_buffer.size())
        return false;
    if (at == magic.size() || m_buffer[at] != '\n') {
        m_error = QStringLiteral("is not a Krachberg recording");
    } else if (version != RecordingVersion) {
        m_error = QStringLiteral("is a recording of version %1; this program reads version %2")
                      .arg(version)
                      .arg(RecordingVersion);
    }
    if (!m_error.isEmpty()) {
        m_buffer.clear();
        return false;
    }
    m_buffer.remove(0, at + 1);
    m_headerRead = true;
    return true;
}

std::vector<TRecordedMessage> TRecordingStream::feed(QByteArrayView piece)
{
    std::vector<TRecordedMessage> out;
    if (!m_error.isEmpty())
        return out;
    m_buffer.append(piece);
    if (!m_headerRead && !readHeader())
        return out;
    qsizetype at = 0;
    while (m_buffer.size() - at >= RecordHeadBytes) {
        const std::uint32_t time = getU32(m_buffer, at);
        const std::uint32_t length = getU32(m_buffer, at + 4);
        const qsizetype number = m_count + 1;
        // Checked from the head alone, before waiting for the body, or a huge length would make
        // the buffer grow towards it.
        if (length > MaxRecordedMessageBytes) {
            m_error = QStringLiteral("message %1 is %2 bytes long, more than a message can be").arg(number).arg(length);
            break;
        }
        if (time < m_lastTime) {
            m_error = QStringLiteral("message %1 goes back in time").arg(number);
            break;
        }
        // m_lastTime and m_count are still unchanged here, so the same head can be read again
        // later.
        if (m_buffer.size() - at - RecordHeadBytes < static_cast<qsizetype>(length))
            break;
        const QByteArrayView message = QByteArrayView(m_buffer).sliced(at + RecordHeadBytes, length);
        if (!isRecordableMessage(message)) {
            m_error = QStringLiteral("message %1 is not one the host sends to all players").arg(number);
            break;
        }
        // A copy is needed because message points into m_buffer, which is trimmed below.
        out.push_back({time, message.toByteArray()});
        m_lastTime = time;
        ++m_count;
        at += RecordHeadBytes + length;
    }
    if (!m_error.isEmpty()) {
        m_buffer.clear();
        return out;
    }
    m_buffer.remove(0, at);
    return out;
}

} // namespace krachberg
