/*
 * Words the refusals for the log and the two idle notices for the chat, and keeps the parts of a
 * connection's guard that remember what came before. firstOf holds the log to one refusalText line
 * per kind and connection, while notAMessage adds up stray bytes. Rates and sizes in the texts
 * come from the limit constants.
 */
#include "host/Guard.h"

namespace krachberg {

QString refusalText(TRefusal refusal)
{
    switch (refusal) {
    case TRefusal::StartDuringGame:
        return QStringLiteral("start while a game runs");
    case TRefusal::StartWithoutGun:
        return QStringLiteral("start from a slot without a gun");
    case TRefusal::ShotBeforeState:
        return QStringLiteral("second shot before the next state");
    case TRefusal::ShotOutOfTurn:
        return QStringLiteral("shot out of turn");
    case TRefusal::ChatOverRate:
        return QStringLiteral("chat over %1 lines a second").arg(ChatRate.perSecond);
    case TRefusal::NickOverRate:
        return QStringLiteral("nick names over %1 a second").arg(NickRate.perSecond);
    case TRefusal::StartOverRate:
        return QStringLiteral("starts over %1 a second").arg(StartRate.perSecond);
    case TRefusal::NotAMessage:
        return QStringLiteral("bytes that are no message of this connection");
    case TRefusal::NickCut:
        return QStringLiteral("nick name cut to %1 bytes").arg(MaxNickNameBytes);
    case TRefusal::ChatCut:
        return QStringLiteral("chat line cut to %1 bytes").arg(MaxChatLineBytes);
    case TRefusal::ErrorsOverRate:
        return QStringLiteral("errors over %1 a second, not reported").arg(ErrorReportRate.perSecond);
    case TRefusal::ShotForAnotherSlot:
        return QStringLiteral("shot for a slot not its own");
    case TRefusal::BadNumber:
        return QStringLiteral("a number that is no integer");
    case TRefusal::StartForAnotherSlot:
        return QStringLiteral("start for a slot not its own");
    case TRefusal::NickTaken:
        return QStringLiteral("nick name held by another player or the host");
    case TRefusal::RefusedOverRate:
        return QStringLiteral("refused messages over %1 a second").arg(RefusedRate.perSecond);
    }
    // Each enumerator returns above, so only a value outside the enumeration ends here, with an
    // empty text.
    return {};
}

QString sitOutNotice(const QString& nick)
{
    // One arg call fills both places, and a nick that itself contains %1 is not expanded again.
    return QStringLiteral("%1 war zuletzt nicht da und setzt aus, bis %1 selbst ein Spiel startet.").arg(nick);
}

QString idleNotice(const QString& nick)
{
    static_assert(IdleSkipsInARow == 3, "the notice says three times");
    return QStringLiteral("%1 hat dreimal nicht gefeuert und ist aus diesem Spiel; im nächsten Spiel ist %1 wieder dabei.")
        .arg(nick);
}

TConnectionGuard::TConnectionGuard(std::int64_t nowMs)
    : m_chat(ChatRate), m_nick(NickRate), m_start(StartRate), m_errors(ErrorReportRate), m_refused(RefusedRate),
      m_lastActionMs(nowMs)
{
}

// The sum is never reset: exactly MaxNonMessageBytes still gives false, one byte more gives true.
bool TConnectionGuard::notAMessage(std::int64_t bytes)
{
    m_nonMessageBytes += bytes;
    return m_nonMessageBytes > MaxNonMessageBytes;
}

// The enumerator's value picks the bit: ChatOverRate is 4, so its first call sets 16 in m_logged
// and returns true, and later calls find it set.
bool TConnectionGuard::firstOf(TRefusal refusal)
{
    // RefusalKinds is counted by hand, so a new enumerator must raise it too; shifting by 32 or
    // more would be undefined.
    static_assert(RefusalKinds <= 32, "one bit a kind");
    const std::uint32_t bit = 1u << static_cast<std::uint32_t>(refusal);
    const bool first = (m_logged & bit) == 0;
    m_logged |= bit;
    return first;
}

} // namespace krachberg
