#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace krachberg {

// The sizes of what a player sends, on the bytes as they arrive (Windows-1252, a byte a
// character): what a person types stays whole, what a program sends beyond it is cut.

// A nick name payload cut to MaxNickNameBytes.
QByteArray cutNickName(QByteArrayView wire);
// A chat payload ("nick: text") cut to MaxChatLineBytes.
QByteArray cutChatLine(QByteArrayView wire);

// True when a piece of a read is a message of the client with that id: its header fields are
// integers, the first is that id and the second a player code. Anything else is bytes that
// are no message of this connection.
bool isMessageOf(QByteArrayView piece, std::int32_t id);

} // namespace krachberg
