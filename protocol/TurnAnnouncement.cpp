/*
 * Builds the turn clock's chat sentence and reads the seconds back out of it; the wording in both
 * functions must change together.
 */
#include "protocol/TurnAnnouncement.h"

#include "protocol/Messages.h"

#include <QRegularExpression>

namespace krachberg {

QString turnTimeAnnouncement(std::int32_t seconds)
{
    const QString time = seconds == 1 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(seconds);
    return QStringLiteral("Jeder Zug hat %1. Wer länger braucht, wird übersprungen.").arg(time);
}

std::optional<std::int32_t> announcedTurnTime(QStringView chatLine)
{
    // The optional "n" accepts both "1 Sekunde" and "60 Sekunden".
    static const QRegularExpression announcement(
        QStringLiteral("^%1: Jeder Zug hat (\\d+) Sekunden?\\. Wer länger braucht, wird übersprungen\\.$")
            .arg(QLatin1String(HostNick)));
    const QRegularExpressionMatch match = announcement.match(chatLine.toString());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const std::int32_t seconds = match.captured(1).toInt(&ok);
    // toInt fails above 2147483647; 0 still tells the caller that the line was an announcement.
    return ok ? seconds : 0;
}

} // namespace krachberg
