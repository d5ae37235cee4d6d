#include "protocol/FoundGames.h"

#include <algorithm>
#include <tuple>

namespace krachberg {

namespace {

// One game: its host and its port. A host without an id (of another version, say) is told
// apart by its address.
bool sameGame(const TFoundGame& found, const QString& address, const TGameAnnouncement& game)
{
    if (found.game.port != game.port)
        return false;
    if (game.hostId != 0 || found.game.hostId != 0)
        return found.game.hostId == game.hostId;
    return found.address == address;
}

} // namespace

void TFoundGames::take(const QString& address, bool ipv4, const TGameAnnouncement& game, std::int64_t nowMs)
{
    for (TFoundGame& found : m_games) {
        if (!sameGame(found, address, game))
            continue;
        found.game = game;
        found.seenMs = nowMs;
        if (ipv4 || !found.ipv4) {
            found.address = address;
            found.ipv4 = ipv4;
        }
        return;
    }
    if (m_games.size() >= MaxGames)
        return;
    m_games.append(TFoundGame{address, ipv4, game, nowMs});
}

void TFoundGames::forgetSilent(std::int64_t nowMs, std::int64_t lifetimeMs)
{
    m_games.removeIf([&](const TFoundGame& found) { return nowMs - found.seenMs > lifetimeMs; });
}

QList<TFoundGame> TFoundGames::games() const
{
    QList<TFoundGame> sorted = m_games;
    std::sort(sorted.begin(), sorted.end(), [](const TFoundGame& a, const TFoundGame& b) {
        // IPv4 first, then by address and port.
        return std::make_tuple(!a.ipv4, a.address, a.game.port) < std::make_tuple(!b.ipv4, b.address, b.game.port);
    });
    return sorted;
}

} // namespace krachberg
