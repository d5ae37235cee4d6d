#pragma once

#include "protocol/HostMessageFramer.h"

#include <QByteArrayView>

#include <cstdint>

namespace krachberg {

// Whoever keeps the games a player window records: told when a game starts, each message of
// it, and when it ends; nowMs is a steady clock in milliseconds, the same for all three. The
// lobby hands the window one that writes the same files as its host's recorder.
class TPlayedGameSink {
public:
    virtual ~TPlayedGameSink() = default;
    virtual void gameStarted(std::int64_t nowMs) = 0;
    virtual void sentToAll(std::int64_t nowMs, QByteArrayView message) = 0;
    virtual void gameEnded(std::int64_t nowMs) = 0;
};

// The games a player plays, recorded from what its window receives: the messages the host
// sends to all players (protocol/Recording.h), from the next move that opens a game with the
// player's own gun in it to the game over, or to the end of the game or the connection
// otherwise. A game that the player only watches (joined while it ran, its gun out) is not
// its game. It frames the received bytes itself and trusts nothing in them.
class TPlayerRecorder {
public:
    explicit TPlayerRecorder(TPlayedGameSink& sink) : m_sink(sink) {}

    // The bytes of one read of the connection.
    void read(QByteArrayView bytes, std::int64_t nowMs);
    // The connection ended or the window closed: a game being recorded ends here.
    void connectionEnded(std::int64_t nowMs);
    // A game is being recorded (up to the host's lines after its game over).
    bool isRecording() const { return m_recording; }

private:
    void take(QByteArrayView message, std::int64_t nowMs);
    void end(std::int64_t nowMs);

    TPlayedGameSink& m_sink;
    THostMessageFramer m_framer;
    // The slot the last welcome gave, 0 before one.
    std::int32_t m_slot = 0;
    bool m_recording = false;
    // The game over was recorded; the host's lines on it follow, at most so many (one for
    // each gun knocked out, the winner's, and room to spare).
    static constexpr int MaxLinesAfterGameOver = 16;
    bool m_afterGameOver = false;
    int m_linesAfterGameOver = 0;
};

} // namespace krachberg
