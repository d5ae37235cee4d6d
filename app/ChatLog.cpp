/*
 * Lets log lines through a token bucket that only chat draws on; refused chat raises a count,
 * which the next line that passes reports and clears.
 */
#include "app/ChatLog.h"

namespace krachberg {

bool TChatLog::isChat(const QString& line)
{
    return line.startsWith(QLatin1String("chat "));
}

QStringList TChatLog::take(const QString& line, std::int64_t nowMs)
{
    // Other lines stop at isChat, so they use up no token.
    if (isChat(line) && !m_bucket.tryTake(nowMs)) {
        ++m_leftOut;
        return {};
    }
    QStringList lines;
    if (m_leftOut > 0) {
        lines.append(QStringLiteral("chat: %1 lines left out of the log").arg(m_leftOut));
        m_leftOut = 0;
    }
    lines.append(line);
    return lines;
}

} // namespace krachberg
