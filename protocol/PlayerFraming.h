#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>

namespace krachberg {

// Cuts one read from a player's connection into the messages it holds. The host knows the id
// of the connection, and every message of that player begins with the id's three digits,
// "-", a player code of three digits and ":". A further message begins wherever that header
// with one of the player codes (001, 002, 010, 020, 050, 999) appears after the first byte;
// the first message is everything before it, whatever it begins with. A read without such a
// header is one message, byte for byte. Chat text that holds the sender's own header with
// one of those codes is cut there too, and its rest is taken as that player's next message;
// a header with another id or with another code stays part of the text. An id outside
// 0..999 has no three-digit header: its reads stay whole.
QList<QByteArray> splitPlayerMessages(QByteArrayView read, std::int32_t id);

// The messages of one player's connection as its reads bring them, a message cut at a read's
// end carried into the next read. Every message but the last of a read is whole: the next
// header ends it. The last one waits for the next read when it cannot be whole yet (a header
// not complete, a shot without all three fields) or when the reader says that more bytes
// were already waiting (its read stopped at its size, so the message goes on); otherwise it
// is taken as it stands, since a player sends one message a send and says nothing more. A
// piece that waits is let go as it stands once it holds more than maxHeldBytes, and a read
// that does not begin with a header of the player continues what waits.
class TPlayerFramer {
public:
    TPlayerFramer(std::int32_t id, qsizetype maxHeldBytes);

    // One read; the messages that are whole now, in order (splitPlayerMessages's pieces).
    QList<QByteArray> take(QByteArrayView read, bool moreWaiting = false);
    qsizetype heldBytes() const { return m_held.size(); }

private:
    bool mayGoOn(QByteArrayView piece) const;

    std::int32_t m_id = 0;
    qsizetype m_maxHeldBytes = 0;
    QByteArray m_held;
};

} // namespace krachberg
