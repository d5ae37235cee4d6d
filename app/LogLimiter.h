#pragma once

#include "host/TokenBucket.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace krachberg {

// The dedicated host's log, bounded: each kind of line (its first word: "chat", "shot",
// "connection", "recording" ...) passes at LogKindRate; the lines over it are left out and
// counted, and the next line logged, of any kind, is preceded by one line per kind that says
// how many of that kind were left out. A flood of one kind (a player who fires at itself, a
// stranger who joins and leaves) so fills neither the disk nor the journal, and every other
// kind is logged whole beside it.
class TLogLimiter {
public:
    // rate: each kind's lines a second (`--log-rate`), its burst in the same proportion as
    // LogKindRate's; 0 lets every line through, for a benchmark that reads the log.
    explicit TLogLimiter(std::int32_t perSecond = LogKindRate.perSecond);

    // The lines to print for one line of the host at nowMs (a clock that never goes back):
    // none, the line, or the counts of what was left out and the line.
    QStringList take(const QString& line, std::int64_t nowMs);

    // A line's kind: its text up to the first blank or colon.
    static QString kindOf(const QString& line);

private:
    struct TKind {
        TTokenBucket bucket;
        std::int64_t leftOut = 0;
    };

    TKind& kind(const QString& name);

    TRate m_rate;
    // By kind; at most MaxLogKinds, the lines of any further kind share one entry.
    QHash<QString, TKind> m_kinds;
};

} // namespace krachberg
