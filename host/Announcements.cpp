/*
 * Fills a nick name or a count into fixed German sentences; each makes one arg call, so a "%1"
 * inside a nick stays as typed.
 */
#include "host/Announcements.h"

namespace krachberg {

QString joinNotice(const QString& nick)
{
    return QStringLiteral("%1 ist dabei.").arg(nick);
}

QString leaveNotice(const QString& nick)
{
    return QStringLiteral("%1 hat das Spiel verlassen.").arg(nick);
}

QString knockOutNotice(const QString& nick)
{
    return QStringLiteral("%1 ist ausgeschieden.").arg(nick);
}

QString spectatorCountNotice(std::int32_t count)
{
    return QStringLiteral("%1 Zuschauer.").arg(count);
}

} // namespace krachberg
