#pragma once

#include "host/GameRecorder.h"

#include <vector>

namespace krachberg {

// Several recorders behind the host's one: a folder of recordings and the spectators, in the
// order given. Null entries are skipped; each must outlive the fan-out.
class TRecorderFanOut : public TGameRecorder {
public:
    explicit TRecorderFanOut(std::vector<TGameRecorder*> recorders) : m_recorders(std::move(recorders)) {}

    void gameStarted(std::int64_t nowMs) override
    {
        for (TGameRecorder* recorder : m_recorders)
            if (recorder != nullptr)
                recorder->gameStarted(nowMs);
    }
    void sentToAll(std::int64_t nowMs, QByteArrayView message) override
    {
        for (TGameRecorder* recorder : m_recorders)
            if (recorder != nullptr)
                recorder->sentToAll(nowMs, message);
    }
    void gameEnded(std::int64_t nowMs) override
    {
        for (TGameRecorder* recorder : m_recorders)
            if (recorder != nullptr)
                recorder->gameEnded(nowMs);
    }

private:
    std::vector<TGameRecorder*> m_recorders;
};

} // namespace krachberg
