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
    const std::int32_t tenths = (ms + 50) / 100;
    return QStringLiteral("%1,%2 Sekunden").arg(tenths / 10).arg(tenths % 10);
}

} // namespace

TTurnClock::TTurnClock(TSlotHandler onWarning, TSlotHandler onTimeOut)
    : m_onWarning(std::move(onWarning)), m_onTimeOut(std::move(onTimeOut))
{
    m_warning.setSingleShot(true);
    m_timeOut.setSingleShot(true);
    m_warning.setTimerType(Qt::PreciseTimer);
    m_timeOut.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_warning, &QTimer::timeout, &m_warning, [this] {
        if (m_slot != 0)
            m_onWarning(m_slot);
    });
    QObject::connect(&m_timeOut, &QTimer::timeout, &m_timeOut, [this] {
        const std::int32_t slot = m_slot;
        if (slot == 0)
            return;
        stop();
        m_onTimeOut(slot);
    });
}

void TTurnClock::setLimit(std::int32_t seconds)
{
    m_limitS = std::clamp(seconds, 0, MaxTurnTimeS);
}

std::int32_t TTurnClock::warningLeftMs() const
{
    const std::int32_t limitMs = m_limitS * MsPerSecond;
    if (limitMs > TurnWarningMs)
        return TurnWarningMs;
    return limitMs / ShortTurnWarningDivisor;
}

void TTurnClock::start(std::int32_t slot)
{
    stop();
    if (!isOn() || slot == 0)
        return;
    m_slot = slot;
    const std::int32_t limitMs = m_limitS * MsPerSecond;
    m_warning.start(limitMs - warningLeftMs());
    m_timeOut.start(limitMs);
}

void TTurnClock::stop()
{
    m_slot = 0;
    m_warning.stop();
    m_timeOut.stop();
}

QString turnTimeAnnouncement(std::int32_t seconds)
{
    return QStringLiteral("Jeder Zug hat %1. Wer länger braucht, wird übersprungen.")
        .arg(secondsText(seconds * MsPerSecond));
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
