#pragma once

#include <QByteArray>
#include <QByteArrayView>


namespace krachberg {

// The sizes of what a player sends, on the bytes as they arrive (Windows-1252, a byte a
// character): what a person types stays whole, what a program sends beyond it is cut.

// A nick name payload cut to MaxNickNameBytes.
QByteArray cutNickName(QByteArrayView wire);
// A chat payload ("nick: text") cut to MaxChatLineBytes.
QByteArray cutChatLine(QByteArrayView wire);

} // namespace krachberg
