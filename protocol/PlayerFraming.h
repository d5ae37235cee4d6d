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

} // namespace krachberg
