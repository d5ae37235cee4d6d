#pragma once

#include "protocol/Recording.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace krachberg {

// A recording that arrives piece by piece, as a host streams its games to spectators: the
// header line, then one record per message, exactly as a file holds them. Each piece is read
// as far as it goes; a record cut by the end of a piece waits for the next one. It trusts
// nothing: a wrong header, a record longer than a message can be, a time that goes back or a
// message the host never sends to all is damage, and nothing after it is read. What it holds
// back is at most one record's head and message, so a stream of any length takes bounded
// memory.
class TRecordingStream {
public:
    // The messages that the piece completed, in order. Once damaged, nothing more.
    std::vector<TRecordedMessage> feed(QByteArrayView piece);

    // The header has come and was right.
    bool hasHeader() const { return m_headerRead; }
    // Empty while the stream is sound; otherwise what is wrong with it, in one line.
    const QString& error() const { return m_error; }
    // Bytes read but not yet a whole record.
    qsizetype pending() const { return m_buffer.size(); }

private:
    bool readHeader();

    QByteArray m_buffer;
    bool m_headerRead = false;
    QString m_error;
    std::uint32_t m_lastTime = 0;
    qsizetype m_count = 0;
};

} // namespace krachberg
