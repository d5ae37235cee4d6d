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
    // A shot for a slot that is not the sender's, or with a field that is no integer; a start
    // naming another slot.
    ShotForAnotherSlot,
    BadNumber,
    StartForAnotherSlot,
    // A nick name that another player holds, or the host's own: the old name stays.
    NickTaken,
    // What the host refuses at RefusedRate, over it.
    RefusedOverRate,
};
inline constexpr std::int32_t RefusalKinds = 16;

// The log text of a refusal, after "refused <id>: ".
QString refusalText(TRefusal refusal);

// The host's chat text, without the "Krachberg: " in front, when it takes an idle player's
// gun out of the running game.
QString idleNotice(const QString& nick);
// The host's chat text, without the "Krachberg: " in front, at the start of a game that such
// a player sits out.
QString sitOutNotice(const QString& nick);

// What the host keeps of one registered connection to hold it to the limits: a token bucket
// each for chat, nick names and starts, the bytes it sent that were no messages, whether it
// may fire, how often in a row the turn clock has skipped it, and which refusals have been
// logged. Time comes in as milliseconds on a clock that never goes back.
class TConnectionGuard {
public:
    // nowMs: when the connection came; its idle time counts from then.
    explicit TConnectionGuard(std::int64_t nowMs = 0);

    TRateVerdict chat(std::int64_t nowMs) { return m_chat.take(nowMs); }
    TRateVerdict nick(std::int64_t nowMs) { return m_nick.take(nowMs); }
    TRateVerdict start(std::int64_t nowMs) { return m_start.take(nowMs); }
    // Any other message the host refuses.
    TRateVerdict refused(std::int64_t nowMs) { return m_refused.take(nowMs); }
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

    // A shot that the host took ends a row of skips; nothing else does, since any byte can
    // be sent by a program that holds a place and never plays.
    void fired() { m_mayFire = false; m_skipsInARow = 0; }
    // The turn clock passed the turn of this connection's slot; true when that makes
    // IdleSkipsInARow in a row, and stays true for each further skip with no shot between.
    bool skipped() { return ++m_skipsInARow >= IdleSkipsInARow; }
    std::int32_t skipsInARow() const { return m_skipsInARow; }
    // A start the host took: the player is at the screen.
    void startTaken() { m_skipsInARow = 0; }

    // The last game action of the connection (a start or shot the host took), or the last
    // moment it had a gun in a running game: what a place held idle counts from.
    void acted(std::int64_t nowMs) { m_lastActionMs = nowMs; }
    std::int64_t lastActionMs() const { return m_lastActionMs; }

    // True the first time that refusal comes on this connection.
    bool firstOf(TRefusal refusal);

private:
    TTokenBucket m_chat;
    TTokenBucket m_nick;
    TTokenBucket m_start;
    TTokenBucket m_errors;
    TTokenBucket m_refused;
    std::int64_t m_lastActionMs = 0;
    std::int64_t m_nonMessageBytes = 0;
    bool m_stateSent = false;
    bool m_mayFire = false;
    std::int32_t m_skipsInARow = 0;
    std::uint32_t m_logged = 0;
};

} // namespace krachberg
