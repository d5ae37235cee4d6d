#pragma once

#include "host/TurnTime.h"
#include "protocol/TurnAnnouncement.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace krachberg {

// The time the host's session runs on: milliseconds of a steady clock that its owner reads.
// Only differences count; the session never reads a clock of its own.
using TSessionTime = std::int64_t;

// The player on turn is warned this long before the time runs out ...
inline constexpr std::int32_t TurnWarningMs = 10000;
// ... or, when the whole time is no longer than that, once half of it has gone.
inline constexpr std::int32_t ShortTurnWarningDivisor = 2;

// The clock of the player on turn, as deadlines: started for a slot at a time, it has the
// warning and then the time-out of that slot due, unless it is stopped or started anew
// first. It keeps no timer; its owner asks it what is due at the time it passes in.
class TTurnClock {
public:
    // What the clock has due for its slot.
    enum class TEvent {
        None,
        Warning,
        // The clock has stopped.
        TimeOut,
    };

    // 0 (off) to MaxTurnTimeS; a running clock keeps its deadlines until it starts again.
    void setLimit(std::int32_t seconds);
    std::int32_t limit() const { return m_limitS; }
    bool isOn() const { return m_limitS > 0; }

    // Starts the slot's time: the limit, or seconds (1 up to the limit) when given.
    void start(std::int32_t slot, TSessionTime now, std::int32_t seconds = -1);
    void stop();
    bool isRunning() const { return m_slot != 0; }
    // The slot whose time runs, 0 when stopped.
    std::int32_t slot() const { return m_slot; }
    // How much time is left when the warning comes, for the running slot's time.
    std::int32_t warningLeftMs() const;

    // When the next event is due: the warning until it was taken, then the time-out; none
    // while stopped.
    std::optional<TSessionTime> nextDue() const;
    // The event due at now, taken: the warning once, then the time-out, which stops the clock.
    TEvent takeDue(TSessionTime now);

private:
    std::int32_t m_limitS = 0;
    std::int32_t m_slot = 0;
    bool m_warned = false;
    // The running slot's whole time.
    std::int32_t m_runMs = 0;
    TSessionTime m_warningAt = 0;
    TSessionTime m_timeOutAt = 0;
};

// The host's chat texts about the clock, without the "Krachberg: " in front: the limit at
// each start (turnTimeAnnouncement, protocol/TurnAnnouncement.h, where players read it), the warning
// to the player on turn, and the notice that a player was skipped.
QString turnTimeWarning(const QString& nick, std::int32_t leftMs);
QString skipNotice(const QString& nick);

} // namespace krachberg
