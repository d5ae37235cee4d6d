/*
 * Charges each log line to the token bucket of its first word and works out what to print. take()
 * asks kindOf() for the name and kind() for that name's entry in m_kinds; a line that gets no
 * token only raises the entry's count. The next line that passes, of whichever kind, brings out
 * the counts of all entries and sets them back to zero.
 */
#include "app/LogLimiter.h"

namespace krachberg {

namespace {

// The entry that the kinds beyond MaxLogKinds share; no line of the host starts with it.
const QString OtherKinds = QStringLiteral("other kinds");

} // namespace

TLogLimiter::TLogLimiter(std::int32_t perSecond)
    : m_rate{perSecond, static_cast<std::int32_t>(static_cast<std::int64_t>(perSecond) * LogKindRate.burst /
                                                  LogKindRate.perSecond)}
{
}

QString TLogLimiter::kindOf(const QString& line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != QLatin1Char(' ') && line[end] != QLatin1Char(':'))
        ++end;
    return line.left(end);
}

TLogLimiter::TKind& TLogLimiter::kind(const QString& name)
{
    if (auto found = m_kinds.find(name); found != m_kinds.end())
        return found.value();
    // Names already in the table were found above and keep their own bucket. New ones get an entry
    // only below MaxLogKinds, so m_kinds stops growing however many first words turn up.
    const QString key = m_kinds.size() < MaxLogKinds ? name : OtherKinds;
    if (auto found = m_kinds.find(key); found != m_kinds.end())
        return found.value();
    return m_kinds.insert(key, TKind{TTokenBucket(m_rate), 0}).value();
}

QStringList TLogLimiter::take(const QString& line, std::int64_t nowMs)
{
    if (m_rate.perSecond == 0)
        return {line};
    TKind& own = kind(kindOf(line));
    if (!own.bucket.tryTake(nowMs)) {
        ++own.leftOut;
        return {};
    }
    QStringList lines;
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it) {
        if (it.value().leftOut == 0)
            continue;
        lines.append(QStringLiteral("%1: %2 lines left out of the log").arg(it.key()).arg(it.value().leftOut));
        it.value().leftOut = 0;
    }
    lines.append(line);
    return lines;
}

} // namespace krachberg
