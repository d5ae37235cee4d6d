#pragma once

#include <QByteArray>
#include <QHash>

#include <cstdint>

namespace krachberg {

// How many discovery queries a host answers. A sender is an address and a port: answers go
// to the port that asked, so queries forged in an asker's address but from another port
// (the asker's own port is one of the system's choice) do not use up its answers. Each
// sender gets at most MaxAnswersPerWindow in each window of AnswerWindowMs from its first
// query in it; a lobby asks once every few seconds and `krachberg --list` a few times in its
// wait, so this never holds them back. Beside that all senders together get at most
// MaxAnswersPerSecond in each second: forged senders in any number make the host send no
// more than that. Time comes in as an argument (milliseconds of any steady clock), so that
// no test has to wait for it.
class TAnswerLimiter {
public:
    static constexpr int MaxAnswersPerWindow = 5;
    static constexpr std::int64_t AnswerWindowMs = 1000;
    // All answers of a host in one second: a LAN party of a hundred lobbies and listers asks
    // well below it, and it bounds what the host sends at about 50 kB a second (each answer at
    // most one padded query).
    static constexpr int MaxAnswersPerSecond = 200;
    static constexpr std::int64_t GlobalWindowMs = 1000;
    // Senders remembered at once. Forged senders could otherwise grow the table without end;
    // when it is full of senders still in their window, a new sender is answered within the
    // global budget alone, so that a flood of forged senders cannot hide the host from one
    // that asks honestly.
    static constexpr qsizetype MaxSenders = 4096;

    // True when the sender (its address and port, in any form that tells senders apart) may
    // have an answer now; counts it.
    bool allow(const QByteArray& sender, std::int64_t nowMs);

    qsizetype senderCount() const { return m_senders.size(); }

private:
    struct TWindow {
        std::int64_t startMs = 0;
        int answers = 0;
    };

    // Whether a window that started at startMs is over at nowMs; a clock that went back ends
    // it too, rather than making one that never ends.
    static bool isOver(const TWindow& window, std::int64_t nowMs, std::int64_t lengthMs);
    bool allowGlobally(std::int64_t nowMs);
    // Drops the senders whose window is over; at most once a window, so that a flood of new
    // senders on a full table costs no walk over it per query.
    void forgetExpired(std::int64_t nowMs);

    QHash<QByteArray, TWindow> m_senders;
    TWindow m_global;
    // When the table was last walked; its start only.
    TWindow m_lastSweep{-AnswerWindowMs, 0};
};

} // namespace krachberg
