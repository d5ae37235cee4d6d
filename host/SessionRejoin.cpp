// The session's grace period for a player whose connection ended during a game without its
// farewell: its gun waits, its turns pass on, and a connection with its nick name takes the
// gun back.
#include "host/Session.h"

#include "host/Rejoin.h"
#include "protocol/Messages.h"

#include <iterator>
#include <utility>
#include <vector>

namespace krachberg {

namespace {

// The registry entry of that client; it must be registered.
TClient& entryOf(TCLients& clients, std::int32_t id)
{
    TClient* client = clients.find(id);
    Q_ASSERT_X(client != nullptr, "entryOf", "the client is registered");
    return client != nullptr ? *client : clients.Items[0];
}

} // namespace

bool TSession::keepsGun(std::int32_t id) const
{
    if (m_rejoinTimeS <= 0 || !m_gameRunning || m_absent.contains(id))
        return false;
    const TClient* client = m_clients.find(id);
    return client != nullptr && !client->NickName.isEmpty() && m_spiel.HasGunInPlay(client->PlayerNo);
}

// The entry keeps its place, nick name and slot, without a connection: sending to all passes
// it by, and nothing that comes in can name it.
void TSession::goneForNow(std::int32_t id)
{
    TClient& client = entryOf(m_clients, id);
    const std::int32_t slot = client.PlayerNo;
    const QString nick = client.NickName;
    m_unanswered.erase(id);
    m_rejoining.erase(id);
    client.Socket = 0;
    m_absent[id] = m_now + std::int64_t{m_rejoinTimeS} * 1000;
    log(QStringLiteral("gone %1: slot %2 (%3), its gun waits %4 s").arg(id).arg(slot).arg(nick).arg(m_rejoinTimeS));
    showClients();
    sendHostChat(goneForNowNotice(nick, m_rejoinTimeS));
    if (m_spiel.GameMode != TGameMode::TakeTurns || m_spiel.Turn != slot)
        return;
    const QStringList skipped = passAbsentTurns();
    if (skipped.isEmpty())
        return;
    sendMove(THostCode::NextMove);
    for (const QString& line : skipped)
        sendHostChat(line);
    planTurnClock(true);
}

void TSession::absentTimeUp(std::int32_t id)
{
    if (m_absent.erase(id) == 0)
        return;
    log(QStringLiteral("gone %1: not back within %2 s").arg(id).arg(m_rejoinTimeS));
    leave(id, true);
}

bool TSession::isAbsentSlot(std::int32_t slot) const
{
    for (const auto& [id, deadline] : m_absent)
        if (m_clients.PlayerOf(id) == slot)
            return true;
    return false;
}

QStringList TSession::passAbsentTurns()
{
    QStringList lines;
    if (!m_gameRunning || m_spiel.GameMode != TGameMode::TakeTurns || m_absent.empty())
        return lines;
    const auto someoneThereHasAGun = [this] {
        for (std::int32_t slot = 1; slot <= SlotCount; ++slot)
            if (m_spiel.HasGunInPlay(slot) && !isAbsentSlot(slot))
                return true;
        return false;
    };
    // Each pass moves the turn on to the next slot with a gun, so a slot of somebody there is
    // reached within one round.
    for (std::int32_t n = 0; n < SlotCount && isAbsentSlot(m_spiel.Turn) && someoneThereHasAGun(); ++n) {
        const std::int32_t slot = m_spiel.Turn;
        const QString nick = nickOfSlot(slot);
        log(QStringLiteral("skip: slot %1 (%2), gone for now").arg(slot).arg(nick));
        if (m_turnClock.slot() == slot)
            m_turnClock.stop();
        passTurn();
        lines.append(absentSkipNotice(nick));
    }
    return lines;
}

bool TSession::takeGunBack(std::int32_t id, const QString& nick)
{
    if (!m_gameRunning || m_absent.empty() || nick.isEmpty())
        return false;
    TClient& newcomer = entryOf(m_clients, id);
    // A player in the game keeps its own gun, and one that had a gun in this game (knocked
    // out, say) takes nobody else's. One without a slot was let in only for this.
    if (m_spiel.HasGunInPlay(newcomer.PlayerNo) || m_heldGun.contains(id))
        return false;
    std::int32_t absentId = 0;
    for (const std::int32_t other : m_clients.idsNamed(nick)) {
        if (other != id && m_absent.contains(other)) {
            absentId = other;
            break;
        }
    }
    if (absentId == 0)
        return false;
    // Only the owner: with the token it was given, or without any from where it was.
    TPeer& comer = m_peers.at(id);
    const TPeer& owner = m_peers.at(absentId);
    const bool proven = comer.presented ? *comer.presented == owner.token : comer.address == owner.address;
    if (!proven) {
        log(QStringLiteral("rejoin %1: refused the gun of %2, %3")
                .arg(id)
                .arg(absentId)
                .arg(comer.presented ? QStringLiteral("wrong token") : QStringLiteral("no token, another address")));
        return false;
    }
    const std::int32_t slot = m_clients.PlayerOf(absentId);
    const TConnectionId connection = newcomer.Socket;
    // The newcomer's own slot goes free as a leaver's does; it takes the one that waited,
    // and the token with it.
    if (isSlotNumber(newcomer.PlayerNo))
        m_spiel.Players[newcomer.PlayerNo].Active = false;
    newcomer.PlayerNo = slot;
    comer.token = owner.token;
    comer.tokenSent = false;
    comer.presented.reset();
    m_absent.erase(absentId);
    m_clients.Remove(absentId);
    m_guards.erase(absentId);
    m_peers.erase(absentId);
    m_heldGun.insert(id);
    m_clients.SetNickName(id, nick);
    log(QStringLiteral("rejoin %1: slot %2 of %3").arg(id).arg(slot).arg(absentId));
    showClients();
    send(connection, hostMessage(THostCode::Welcome, welcomePayload(id, slot)));
    m_rejoining.insert(id);
    awaitAnswer(id, connection);
    return true;
}

void TSession::cameBack(std::int32_t id)
{
    const std::int32_t slot = m_clients.PlayerOf(id);
    const QString nick = nickOfSlot(slot);
    log(QStringLiteral("back %1: slot %2 (%3)").arg(id).arg(slot).arg(nick));
    send(m_clients.SocketOf(id), stateMessage(THostCode::NextMove, m_spiel));
    sendRejoinToken(id);
    sendHostChat(backNotice(nick));
    // The turn may wait at its slot when nobody else had a gun to pass it to.
    planTurnClock(false);
}

void TSession::absentLeaveAfterGame()
{
    // No gun waits any more, so nobody stays beyond the ten to take one back; first, so that
    // the leaves below count only players.
    std::vector<std::int32_t> returners;
    for (std::int32_t k = 1; k <= m_clients.Count; ++k)
        if (!isSlotNumber(m_clients.Items[k].PlayerNo))
            returners.push_back(m_clients.Items[k].Id);
    for (const std::int32_t id : returners)
        turnAwayReturner(id);
    // Taken first: the leaves may end the game again, which finds nobody gone then.
    const std::map<std::int32_t, TSessionTime> absent = std::exchange(m_absent, {});
    for (const auto& [id, deadline] : absent)
        leave(id, true);
}

bool TSession::roomToReturn() const
{
    std::int32_t returners = 0;
    for (std::int32_t k = 1; k <= m_clients.Count; ++k)
        if (!isSlotNumber(m_clients.Items[k].PlayerNo))
            ++returners;
    return m_gameRunning && returners < std::ssize(m_absent);
}

std::int32_t TSession::returnWelcomeSlot(const QString& peerAddress) const
{
    // Any waiting slot makes a welcome that a player side answers with its name; the one
    // that was played from the same address is most likely its own.
    std::int32_t slot = -1;
    for (const auto& [id, deadline] : m_absent) {
        const std::int32_t waiting = m_clients.PlayerOf(id);
        const auto peer = m_peers.find(id);
        if (slot == -1 || (peer != m_peers.end() && peer->second.address == peerAddress))
            slot = waiting;
    }
    return slot;
}

void TSession::turnAwayReturner(std::int32_t id)
{
    const TConnectionId connection = m_clients.SocketOf(id);
    log(QStringLiteral("connection %1: took no waiting gun back, host full, closed").arg(id));
    // What a full host says to any connection.
    const THostCode welcome = !m_gameRunning ? THostCode::Welcome : THostCode::WelcomeRunning;
    send(connection, hostMessage(welcome, welcomePayload(-1, -1)));
    leave(id);
}

} // namespace krachberg
