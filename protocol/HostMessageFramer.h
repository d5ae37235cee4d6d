#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace krachberg {

// Cuts what arrives from the host into messages. A state message has a fixed length: one that
// arrives short waits for the bytes of the following reads, and what follows a complete one in
// the same read is the next message. A welcome ends where the next message's header begins.
// Every other message runs to the end of its read, but ends where a complete state message
// begins that closes the read or is followed by the next message's header, or where a chat
// line of the host's own begins: a chat line and the next move in one read are two messages,
// and so are two lines of the host that come together.
class THostMessageFramer {
public:
    // Appends one read and returns the messages that are complete now, in order.
    QList<QByteArray> take(QByteArrayView read);
    bool hasPartial() const { return !m_pending.isEmpty(); }

private:
    QByteArray m_pending;
};

} // namespace krachberg
