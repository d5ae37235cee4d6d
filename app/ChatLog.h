#pragma once

#include "host/TokenBucket.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace krachberg {

// The dedicated host's log, bounded: chat lines (those the host logs as "chat ...") pass at
// ChatLogRate, the others all; the chat lines over the rate are left out and counted, and
// the next line logged is preceded by one that says how many were left out.
class TChatLog {
public:
    TChatLog() : m_bucket(ChatLogRate) {}

    // The lines to print for one line of the host at nowMs (a clock that never goes back):
    // none, the line, or the count of what was left out and the line.
    QStringList take(const QString& line, std::int64_t nowMs);

    static bool isChat(const QString& line);

private:
    TTokenBucket m_bucket;
    std::int64_t m_leftOut = 0;
};

} // namespace krachberg
