#pragma once

#include "host/TurnTime.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace krachberg {

// The player on turn is warned this long before the time runs out ...
inline constexpr std::int32_t TurnWarningMs = 10000;
// ... or, when the whole time is no longer than that, once half of it has gone.
inline constexpr std::int32_t ShortTurnWarningDivisor = 2;

// The clock of the player on turn: started for a slot, it calls the warning and then the
// time-out for that slot, unless it is stopped or started anew first. Its timers run on the
// event loop; each call comes from there, never from inside start or stop.
class TTurnClock {
public:
    using TSlotHandler = std::function<void(std::int32_t slot)>;

    TTurnClock(TSlotHandler onWarning, TSlotHandler onTimeOut);

    // 0 (off) to MaxTurnTimeS; a running clock keeps its time until it starts again.
    void setLimit(std::int32_t seconds);
    std::int32_t limit() const { return m_limitS; }
    bool isOn() const { return m_limitS > 0; }

    void start(std::int32_t slot);
    void stop();
    bool isRunning() const { return m_slot != 0; }
    // The slot whose time runs, 0 when stopped.
    std::int32_t slot() const { return m_slot; }
    // How much time is left when the warning comes.
    std::int32_t warningLeftMs() const;

private:
    std::int32_t m_limitS = 0;
    std::int32_t m_slot = 0;
    QTimer m_warning;
    QTimer m_timeOut;
    TSlotHandler m_onWarning;
    TSlotHandler m_onTimeOut;
};

// The host's chat texts about the clock, without the "Krachberg: " in front: the limit at
// each start, the warning to the player on turn, and the notice that a player was skipped.
QString turnTimeAnnouncement(std::int32_t seconds);
QString turnTimeWarning(const QString& nick, std::int32_t leftMs);
QString skipNotice(const QString& nick);

} // namespace krachberg
