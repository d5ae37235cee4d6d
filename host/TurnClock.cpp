/*
 * Holds one slot's shot time as two deadlines, both computed in start() from the time passed in.
 * The owner asks nextDue() when to come back and then calls takeDue(), which yields the warning
 * first and the time-out second. Slot 0 means stopped.
 */
#include "host/TurnClock.h"

#include <algorithm>

namespace krachberg {

namespace {

constexpr std::int32_t MsPerSecond = 1000;

// "1 Sekunde", "10 Sekunden", "0,5 Sekunden": whole seconds as they are, others with one
// decimal after a comma.
QString secondsText(std::int32_t ms)
{
    if (ms == MsPerSecond)
        return QStringLiteral("1 Sekunde");
    if (ms % MsPerSecond == 0)
        return QStringLiteral("%1 Sekunden").arg(ms / MsPerSecond);
    // Rounds to the nearest tenth: 2460 ms becomes 25 tenths, "2,5".
    const std::int32_t tenths = (ms + 50) / 100;
    return QStringLiteral("%1,%2 Sekunden").arg(tenths / 10).arg(tenths % 10);
}

} // namespace

void TTurnClock::setLimit(std::int32_t seconds)
{
    m_limitS = std::clamp(seconds, 0, MaxTurnTimeS);
}

std::int32_t TTurnClock::warningLeftMs() const
{
    // 60 s leaves 10000 ms at the warning, but 10 s leaves 5000.
    const std::int32_t limitMs = m_slot != 0 ? m_runMs : m_limitS * MsPerSecond;
    if (limitMs > TurnWarningMs)
        return TurnWarningMs;
    return limitMs / ShortTurnWarningDivisor;
}

void TTurnClock::start(std::int32_t slot, TSessionTime now, std::int32_t seconds)
{
    stop();
    if (!isOn() || slot == 0)
        return;
    m_slot = slot;
    // isOn() guarantees a limit of at least 1, which the clamp's bounds need. Slot and run time
    // are set before warningLeftMs() reads them.
    m_runMs = std::clamp(seconds < 0 ? m_limitS : seconds, 1, m_limitS) * MsPerSecond;
    const std::int32_t limitMs = m_runMs;
    m_warningAt = now + (limitMs - warningLeftMs());
    m_timeOutAt = now + limitMs;
}

void TTurnClock::stop()
{
    m_slot = 0;
    m_warned = false;
}

std::optional<TSessionTime> TTurnClock::nextDue() const
{
    if (m_slot == 0)
        return std::nullopt;
    return m_warned ? m_timeOutAt : m_warningAt;
}

TTurnClock::TEvent TTurnClock::takeDue(TSessionTime now)
{
    const std::optional<TSessionTime> due = nextDue();
    if (!due || *due > now)
        return TEvent::None;
    // A late call takes one event only; when both are due, the next call returns the time-out.
    if (!m_warned) {
        m_warned = true;
        return TEvent::Warning;
    }
    stop();
    return TEvent::TimeOut;
}

QString turnTimeWarning(const QString& nick, std::int32_t leftMs)
{
    return QStringLiteral("%1, noch %2 für Ihren Schuss!").arg(nick, secondsText(leftMs));
}

QString skipNotice(const QString& nick)
{
    return QStringLiteral("%1 hat zu lange gebraucht und wird übersprungen.").arg(nick);
}

} // namespace krachberg
