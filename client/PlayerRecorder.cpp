#include "client/PlayerRecorder.h"

#include "model/Spiel.h"
#include "protocol/Messages.h"
#include "protocol/Recording.h"

#include <exception>
#include <string_view>

namespace krachberg {

namespace {

// The state message's own gun is in play: in the game, and not out.
bool ownGunInPlay(QByteArrayView message, std::int32_t slot)
{
    if (!isSlotNumber(slot) || message.size() != StateMessageLength)
        return false;
    TSpiel state(nullptr);
    try {
        const QByteArrayView payload = message.sliced(HostHeaderLength);
        state.StateFromString(std::string_view(payload.data(), static_cast<std::size_t>(payload.size())));
    } catch (const std::exception&) {
        return false;
    }
    return isInPlay(state.Players[slot]);
}

} // namespace

void TPlayerRecorder::read(QByteArrayView bytes, std::int64_t nowMs)
{
    for (const QByteArray& message : m_framer.take(bytes))
        take(message, nowMs);
}

void TPlayerRecorder::take(QByteArrayView message, std::int64_t nowMs)
{
    THostMessage m;
    try {
        m = parseHostMessage(message);
    } catch (const std::exception&) {
        return;
    }
    if (m.code == THostCode::Welcome || m.code == THostCode::WelcomeRunning) {
        try {
            m_slot = welcomeSlot(m.payload);
        } catch (const std::exception&) {
            m_slot = 0;
        }
        return;
    }
    if (!isRecordableMessage(message))
        return;
    // After the game over come the host's lines on it (who is out, who won); anything else
    // belongs to what follows.
    if (m_afterGameOver) {
        const bool hostLine = m.code == THostCode::Chat && m.payload.startsWith(chatPayload(HostNick, {}));
        if (hostLine && m_linesAfterGameOver < MaxLinesAfterGameOver) {
            ++m_linesAfterGameOver;
            m_sink.sentToAll(nowMs, message);
            return;
        }
        end(nowMs);
    }
    if (!m_recording) {
        if (m.code != THostCode::NextMove || !ownGunInPlay(message, m_slot))
            return;
        m_recording = true;
        m_sink.gameStarted(nowMs);
    }
    m_sink.sentToAll(nowMs, message);
    if (m.code == THostCode::GameOver) {
        m_afterGameOver = true;
        m_linesAfterGameOver = 0;
        return;
    }
    // A state that tells of no game any more ends it too.
    if (m.code == THostCode::WaitForPlayers || m.code == THostCode::InviteToStart)
        end(nowMs);
}

void TPlayerRecorder::connectionEnded(std::int64_t nowMs)
{
    m_framer = THostMessageFramer();
    end(nowMs);
}

void TPlayerRecorder::end(std::int64_t nowMs)
{
    m_afterGameOver = false;
    if (!m_recording)
        return;
    m_recording = false;
    m_sink.gameEnded(nowMs);
}

} // namespace krachberg
