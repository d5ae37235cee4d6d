#pragma once

#include "protocol/Rejoin.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace krachberg {

class TClientSocket;

// A player whose connection to the host was lost tries to come back this often, to the same
// address and port: each attempt gets this long to connect before the next one starts (a link
// that is still down would hold an attempt for minutes).
inline constexpr std::int32_t ReconnectIntervalMs = 3000;
// For as long as the host keeps a dropped player's gun by default; a host with another
// --rejoin-time may still take the player back later, as a player waiting for the next game.
inline constexpr std::int32_t ReconnectWindowMs = DefaultRejoinTimeS * 1000;

// The status texts while it tries: an attempt under way to %1 (host and port, as
// TClientSocket::target has them); an attempt failed and the next one comes in %1
// ("3 Sekunden", "1 Sekunde"); no more attempts.
inline constexpr const char* ReconnectingNotice = "Verbinde neu mit %1...";
inline constexpr const char* RetryNotice = "Verbindung zum Server beendet. Neuer Versuch in %1.";
inline constexpr const char* GaveUpNotice = "Verbindung zum Server beendet. Keine weiteren Versuche.";

// Coming back after the connection to the host was lost: the player window and the computer
// player both open their socket again this way, every ReconnectIntervalMs for
// ReconnectWindowMs, and say in their status line what they are doing. The owner hears of
// success from the socket (connected) and stops this then; the nick name and the address go
// with the owner and the socket, which keep them.
class TReconnect {
public:
    using TStatus = std::function<void(const QString& text)>;
    using TGaveUp = std::function<void()>;

    TReconnect(TClientSocket& socket, TStatus status, TGaveUp gaveUp);
    TReconnect(const TReconnect&) = delete;
    TReconnect& operator=(const TReconnect&) = delete;

    // Tests try faster and give up sooner.
    void setTiming(std::int32_t intervalMs, std::int32_t windowMs);
    // A host that refuses the connection has ended (nobody listens on its port any more):
    // give up at once rather than try for the whole window.
    void setGiveUpWhenRefused(bool giveUp) { m_giveUpWhenRefused = giveUp; }

    // The connection was lost: the first attempt after one interval, the last one before the
    // window from now is over.
    void begin();
    // One attempt at once ("Neu verbinden"), and more for a whole window from now.
    void tryNow();
    // The connection is back, or the owner leaves: no more attempts, and one under way is
    // left to the owner.
    void stop();
    // Attempts are planned or under way.
    bool isActive() const { return m_active; }
    std::int32_t attempts() const { return m_attempts; }

private:
    void attempt();
    void nextDue();
    void failed(bool refused);
    void giveUp();
    QString retryText() const;

    TClientSocket& m_socket;
    TStatus m_status;
    TGaveUp m_gaveUp;
    std::int32_t m_intervalMs = ReconnectIntervalMs;
    std::int32_t m_windowMs = ReconnectWindowMs;
    bool m_giveUpWhenRefused = false;
    bool m_active = false;
    std::int32_t m_attempts = 0;
    // Since the window began.
    QElapsedTimer m_since;
    // The next attempt, one interval after the last one began.
    QTimer m_next;
};

} // namespace krachberg
