#pragma once

#include "host/Limits.h"
#include "host/TokenBucket.h"

#include <QString>

#include <cstdint>

namespace krachberg {

// What the host refuses or cuts of one connection. Each is logged once per connection: a
// flood of them would otherwise flood the log.
enum class TRefusal {
    // A start while a game runs, or from a client whose slot holds no gun.
    StartDuringGame,
    StartWithoutGun,
    // A second shot of a slot before the host sent it the next state.
    ShotBeforeState,
    // A shot of a player who is not on turn while the turn clock rules.
    ShotOutOfTurn,
    ChatOverRate,
    NickOverRate,
    StartOverRate,
    // Bytes of a read that are no message of the connection.
    NotAMessage,
    NickCut,
    ChatCut,
    // Errors of the connection's messages over ErrorReportRate: not reported.
    ErrorsOverRate,
};
inline constexpr std::int32_t RefusalKinds = 11;

// The log text of a refusal, after "refused <id>: ".
QString refusalText(TRefusal refusal);

// The host's chat text, without the "Krachberg: " in front, when it takes an idle player's
// gun out of the running game.
QString idleNotice(const QString& nick);

// What the host keeps of one registered connection to hold it to the limits: a token bucket
// each for chat, nick names and starts, the bytes it sent that were no messages, whether it
// may fire, how often in a row the turn clock has skipped it, and which refusals have been
// logged. Time comes in as milliseconds on a clock that never goes back.
class TConnectionGuard {
public:
    TConnectionGuard();

    TRateVerdict chat(std::int64_t nowMs) { return m_chat.take(nowMs); }
    TRateVerdict nick(std::int64_t nowMs) { return m_nick.take(nowMs); }
    TRateVerdict start(std::int64_t nowMs) { return m_start.take(nowMs); }
    // True when an error of the connection's messages is to be reported.
    bool errorReport(std::int64_t nowMs) { return m_errors.tryTake(nowMs); }

    // Counts bytes that were no message; true once more than MaxNonMessageBytes came.
    bool notAMessage(std::int64_t bytes);

    // One shot a state: a state sent to the connection lets its slot fire once, from the
    // next read on. What came in the same read as a shot came before the state that shot
    // brought, whenever the host handles it.
    void stateSent() { m_stateSent = true; }
    void readBegins()
    {
        m_mayFire = m_mayFire || m_stateSent;
        m_stateSent = false;
    }
    bool mayFire() const { return m_mayFire; }
    void fired() { m_mayFire = false; }

    // Anything that came from the connection ends a row of skips.
    void heard() { m_skipsInARow = 0; }
    // The turn clock passed the turn of this connection's slot; true when that makes
    // IdleSkipsInARow in a row, and stays true for each further skip with nothing heard.
    bool skipped() { return ++m_skipsInARow >= IdleSkipsInARow; }

    // True the first time that refusal comes on this connection.
    bool firstOf(TRefusal refusal);

private:
    TTokenBucket m_chat;
    TTokenBucket m_nick;
    TTokenBucket m_start;
    TTokenBucket m_errors;
    std::int64_t m_nonMessageBytes = 0;
    bool m_stateSent = false;
    bool m_mayFire = false;
    std::int32_t m_skipsInARow = 0;
    std::uint32_t m_logged = 0;
};

} // namespace krachberg
