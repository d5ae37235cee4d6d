#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace krachberg {

// Cuts what arrives from the host into messages. A state message has a fixed length: one that
// arrives short waits for the bytes of the following reads, and what follows a complete one in
// the same read is the next message. A welcome ends where the next message's header begins.
// Every other message runs to the end of its read, but ends where a complete state message
// begins that closes the read or is followed by the next message's header, or where the
// header of a chat line, a welcome or a 004 begins: a chat line and the next move in one read
// are two messages, and so are two chat lines that come together.
//
// So that no chat line is ever cut in two here, the host sends every chat line through
// neutralChatLine: inside it no host code stands before a colon, so neither a header nor a
// whole state can begin within it, whatever a player wrote.
class THostMessageFramer {
public:
    // Appends one read and returns the messages that are complete now, in order.
    QList<QByteArray> take(QByteArrayView read);
    bool hasPartial() const { return !m_pending.isEmpty(); }

private:
    QByteArray m_pending;
};

// The chat payload with every host code that stands before a colon ("050:", "005:", ...)
// taken apart by a blank before the colon ("050 :"): what the framing above would take for
// the start of a message of its own cannot stand in it. The rest stays byte for byte.
QByteArray neutralChatLine(QByteArrayView line);

} // namespace krachberg
