/*
 * Cuts wire bytes to a limit and returns an owned copy; qMin keeps first() within a shorter or
 * empty payload.
 */
#include "host/Bounds.h"

#include "host/Limits.h"

namespace krachberg {

QByteArray cutNickName(QByteArrayView wire)
{
    return wire.first(qMin<qsizetype>(wire.size(), MaxNickNameBytes)).toByteArray();
}

QByteArray cutChatLine(QByteArrayView wire)
{
    return wire.first(qMin<qsizetype>(wire.size(), MaxChatLineBytes)).toByteArray();
}

} // namespace krachberg
