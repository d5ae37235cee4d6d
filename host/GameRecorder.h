#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace krachberg {

// Whoever keeps the games a host runs. The host tells it when a game starts, every message it
// sends to all players (also the host's own chat lines), and when the game ends; nowMs is a
// steady clock in milliseconds, the same for all three. Between games the host sends to all
// as well (invitations, new landscapes, chat): a recorder keeps what comes between a start
// and its end. A start while a game is open ends that game first.
class TGameRecorder {
public:
    virtual ~TGameRecorder() = default;
    virtual void gameStarted(std::int64_t nowMs) = 0;
    virtual void sentToAll(std::int64_t nowMs, QByteArrayView message) = 0;
    virtual void gameEnded(std::int64_t nowMs) = 0;
};

} // namespace krachberg
