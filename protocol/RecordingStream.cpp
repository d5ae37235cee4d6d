#include "protocol/RecordingStream.h"

namespace krachberg {

namespace {

constexpr qsizetype RecordHeadBytes = 8;

std::uint32_t getU32(QByteArrayView bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (qsizetype k = 0; k < 4; ++k)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

} // namespace

bool TRecordingStream::readHeader()
{
    const QByteArray header = recordingHeader();
    const qsizetype compared = std::min(m_buffer.size(), header.size());
    if (QByteArrayView(m_buffer).first(compared) != QByteArrayView(header).first(compared)) {
        // Another version reads as what it is; anything else is no recording.
        const QByteArray magic = header.first(header.indexOf(' ') + 1);
        const bool otherVersion = m_buffer.startsWith(magic) && m_buffer.indexOf('\n') > 0;
        m_error = otherVersion ? QStringLiteral("is a recording of another version")
                               : QStringLiteral("is not a Krachberg recording");
        m_buffer.clear();
        return false;
    }
    if (compared < header.size())
        return false;
    m_buffer.remove(0, header.size());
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
        if (length > MaxRecordedMessageBytes) {
            m_error = QStringLiteral("message %1 is %2 bytes long, more than a message can be").arg(number).arg(length);
            break;
        }
        if (time < m_lastTime) {
            m_error = QStringLiteral("message %1 goes back in time").arg(number);
            break;
        }
        if (m_buffer.size() - at - RecordHeadBytes < static_cast<qsizetype>(length))
            break;
        const QByteArrayView message = QByteArrayView(m_buffer).sliced(at + RecordHeadBytes, length);
        if (!isRecordableMessage(message)) {
            m_error = QStringLiteral("message %1 is not one the host sends to all players").arg(number);
            break;
        }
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
