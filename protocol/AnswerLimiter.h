#pragma once

#include <QByteArray>
#include <QHash>

#include <cstdint>

namespace krachberg {

// How many discovery queries a host answers for one sender: at most MaxAnswersPerWindow in
// each window of AnswerWindowMs from that sender's first query in it. A lobby asks once every
// few seconds and `krachberg --list` a few times in its wait, so this never holds them back;
// a flood in a forged name gets a few answers a second at most. Time comes in as an argument
// (milliseconds of any steady clock), so that no test has to wait for it.
class TAnswerLimiter {
public:
    static constexpr int MaxAnswersPerWindow = 5;
    static constexpr std::int64_t AnswerWindowMs = 1000;
    // Senders remembered at once. Forged senders could otherwise grow the table without end;
    // when it is full of senders still in their window, a new sender gets no answer.
    static constexpr qsizetype MaxSenders = 4096;

    // True when the sender (its address, in any form that tells senders apart) may have an
    // answer now; counts it.
    bool allow(const QByteArray& sender, std::int64_t nowMs);

    qsizetype senderCount() const { return m_senders.size(); }

private:
    struct TWindow {
        std::int64_t startMs = 0;
        int answers = 0;
    };

    void forgetExpired(std::int64_t nowMs);

    QHash<QByteArray, TWindow> m_senders;
};

} // namespace krachberg
