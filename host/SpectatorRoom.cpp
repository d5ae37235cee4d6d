/*
 * Keeps count of who watches and builds the bytes spectators get, as return values that the caller
 * has to deliver. A message for all goes through sentToAll, which stamps it, returns its record
 * and, during a game, appends that record to the catch-up buffer. catchUp and refusal stamp what
 * they add with the last time used, so a newcomer's stream never steps back in time. gameStarted
 * and gameEnded empty the buffer, but the last state outlives both.
 */
#include "host/SpectatorRoom.h"

#include "protocol/Messages.h"
#include "protocol/Recording.h"
#include "protocol/Wire.h"

#include <algorithm>

namespace krachberg {

TSpectatorRoom::TSpectatorRoom(TSpectatorLimits limits) : m_limits(limits) {}

TSpectatorAdmission TSpectatorRoom::admit(std::uint64_t spectator, const QByteArray& address, bool exempt)
{
    if (count() >= m_limits.maxSpectators)
        return TSpectatorAdmission::Full;
    if (!exempt) {
        std::int32_t& from = m_perAddress[address];
        if (from >= m_limits.perAddress)
            return TSpectatorAdmission::AddressFull;
        // Counted only once both limits are passed, so a refused connection needs no leave.
        ++from;
    }
    m_spectators[spectator] = TSpectator{address, exempt, 0};
    return TSpectatorAdmission::Admitted;
}

void TSpectatorRoom::leave(std::uint64_t spectator)
{
    const auto it = m_spectators.find(spectator);
    // An id already gone changes nothing, so a second leave cannot lower the address's count
    // twice.
    if (it == m_spectators.end())
        return;
    if (!it->second.exempt) {
        const auto from = m_perAddress.find(it->second.address);
        if (from != m_perAddress.end() && --from->second <= 0)
            m_perAddress.erase(from);
    }
    m_spectators.erase(it);
}

bool TSpectatorRoom::takeRead(std::uint64_t spectator, std::int64_t bytes)
{
    const auto it = m_spectators.find(spectator);
    if (it == m_spectators.end())
        return false;
    it->second.read += bytes;
    // The total over all reads counts, and exactly handshakeBytes still passes.
    return it->second.read <= m_limits.handshakeBytes;
}

void TSpectatorRoom::gameStarted()
{
    m_gameRunning = true;
    m_game.clear();
    m_gameTooLong = false;
}

void TSpectatorRoom::gameEnded()
{
    m_gameRunning = false;
    m_game.clear();
    m_gameTooLong = false;
}

QByteArray TSpectatorRoom::record(QByteArrayView message)
{
    return recordEntry(m_lastTime, message);
}

QByteArray TSpectatorRoom::sentToAll(std::int64_t nowMs, QByteArrayView message)
{
    if (!isRecordableMessage(message))
        return {};
    // The host's clock never goes back; the clamp keeps the 32 bits of a host that runs
    // for more than seven weeks at their last value.
    const auto time = static_cast<std::uint32_t>(std::clamp<std::int64_t>(nowMs, 0, MaxRecordedTimeMs));
    // Times never fall: after 5000, a message at 4990 is stamped 5000 too.
    m_lastTime = std::max(m_lastTime, time);
    QByteArray entry = record(message);
    if (message.size() == StateMessageLength)
        m_lastState = entry;
    if (m_gameRunning && !m_gameTooLong) {
        if (m_game.size() + entry.size() > m_limits.catchUpBytes) {
            // The flag keeps later records out until the next game; otherwise the buffer would
            // restart in mid-game, without its beginning.
            m_gameTooLong = true;
            m_game.clear();
        } else {
            m_game += entry;
        }
    }
    return entry;
}

QByteArray TSpectatorRoom::catchUp(QByteArrayView state) const
{
    QByteArray out = recordingHeader();
    // A game that has no records yet, or too many, falls through to the last state.
    if (m_gameRunning && !m_gameTooLong && !m_game.isEmpty())
        out += m_game;
    else if (!m_lastState.isEmpty())
        out += m_lastState;
    else if (isRecordableMessage(state))
        out += recordEntry(m_lastTime, state);
    return out;
}

QByteArray TSpectatorRoom::refusal(TSpectatorAdmission why) const
{
    const QByteArray line = chatPayload(HostNick, toWire(spectatorRefusalNotice(why)));
    return recordingHeader() + recordEntry(m_lastTime, hostMessage(THostCode::Chat, line));
}

QStringList TSpectatorRoom::logLine(const QString& line, std::int64_t nowMs)
{
    if (!m_logBucket.tryTake(nowMs)) {
        // Counted across calls until a line gets through, which then reports the number and resets
        // it.
        ++m_leftOut;
        return {};
    }
    QStringList out;
    if (m_leftOut > 0)
        out << QStringLiteral("spectators: %1 lines left out").arg(m_leftOut);
    m_leftOut = 0;
    out << line;
    return out;
}

QString spectatorRefusalNotice(TSpectatorAdmission why)
{
    if (why == TSpectatorAdmission::AddressFull)
        return QStringLiteral("Von dieser Adresse sehen schon genug zu.");
    return QStringLiteral("Kein Platz mehr für Zuschauer frei.");
}

} // namespace krachberg
