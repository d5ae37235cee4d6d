/*
 * Puts a nick name into fixed German sentences; the functions share no state and leave sending to
 * the caller.
 */
#include "host/Rejoin.h"

namespace krachberg {

QString goneForNowNotice(const QString& nick, std::int32_t seconds)
{
    // Only 1 takes the singular. The single arg call below fills both places at once, so a nick
    // containing "%2" stays as typed.
    const QString time = seconds == 1 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(seconds);
    return QStringLiteral("%1 ist vorerst weg und kann innerhalb von %2 zurückkommen.").arg(nick, time);
}

QString absentSkipNotice(const QString& nick)
{
    return QStringLiteral("%1 ist nicht da und wird übersprungen.").arg(nick);
}

QString backNotice(const QString& nick)
{
    return QStringLiteral("%1 ist wieder da.").arg(nick);
}

} // namespace krachberg
