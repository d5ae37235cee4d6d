#pragma once

#include "host/Limits.h"
#include "host/TokenBucket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

namespace krachberg {

// How many a host lets watch and how much each may cost it (host/Limits.h).
struct TSpectatorLimits {
    std::int32_t maxSpectators = DefaultMaxSpectators;
    std::int32_t perAddress = MaxSpectatorsPerAddress;
    std::int64_t sendCapBytes = SpectatorSendCapBytes;
    std::int64_t handshakeBytes = SpectatorHandshakeBytes;
    std::int64_t catchUpBytes = SpectatorCatchUpBytes;
};

enum class TSpectatorAdmission {
    Admitted,
    // As many watch as the host lets.
    Full,
    // As many watch from that address as one address may have.
    AddressFull,
};

// The spectators' rules, without any socket: who may watch, what a spectator may send and
// have queued, and the stream they get. The stream is a recording (protocol/Recording.h) as
// a file holds it: the header, then one record per message the host sends to all its
// players, each serialised once for all spectators. Its times are the host's clock, in
// milliseconds, so they never go back for anyone. A newcomer first gets the header and the
// running game's messages so far (bounded; beyond that only its last state), or between games
// the last state that went to all, or a state its owner makes when none went out yet.
class TSpectatorRoom {
public:
    explicit TSpectatorRoom(TSpectatorLimits limits = {});

    const TSpectatorLimits& limits() const { return m_limits; }

    // A connection from the address (any key that tells addresses apart); exempt for
    // loopback and the host's own addresses, which the per-address limit does not count.
    TSpectatorAdmission admit(std::uint64_t spectator, const QByteArray& address, bool exempt);
    // An admitted spectator is gone.
    void leave(std::uint64_t spectator);
    std::int32_t count() const { return static_cast<std::int32_t>(m_spectators.size()); }

    // The spectator sent so many bytes; false once it has sent more than a handshake: close it.
    bool takeRead(std::uint64_t spectator, std::int64_t bytes);
    // Whether a spectator that would then hold so many bytes queued and untaken stays.
    bool mayQueue(std::int64_t queued) const { return queued <= m_limits.sendCapBytes; }

    // What the host tells its recorders (host/GameRecorder.h). sentToAll gives the record
    // that goes to every spectator, empty for a message no recording keeps.
    void gameStarted();
    QByteArray sentToAll(std::int64_t nowMs, QByteArrayView message);
    void gameEnded();

    // What a newcomer gets first; state is the current state message, used only while no
    // state went to all yet.
    QByteArray catchUp(QByteArrayView state) const;
    // What a refused connection gets before it is closed: the header and one chat line that
    // says why, so that its window can tell.
    QByteArray refusal(TSpectatorAdmission why) const;

    // The log line, at most SpectatorLogRate; the first line after some were left out says
    // how many. Nothing while over the rate.
    QStringList logLine(const QString& line, std::int64_t nowMs);

private:
    QByteArray record(QByteArrayView message);

    struct TSpectator {
        QByteArray address;
        bool exempt = false;
        std::int64_t read = 0;
    };

    TSpectatorLimits m_limits;
    std::map<std::uint64_t, TSpectator> m_spectators;
    std::map<QByteArray, std::int32_t> m_perAddress;
    std::uint32_t m_lastTime = 0;
    bool m_gameRunning = false;
    // The running game's records so far; dropped once over the catch-up bound.
    QByteArray m_game;
    bool m_gameTooLong = false;
    // The last state record that went to all.
    QByteArray m_lastState;
    TTokenBucket m_logBucket{SpectatorLogRate};
    std::int32_t m_leftOut = 0;
};

// The chat line of a refused spectator, without the "Krachberg: ".
QString spectatorRefusalNotice(TSpectatorAdmission why);

} // namespace krachberg
