#include "protocol/FoundGames.h"

#include <algorithm>
#include <tuple>

namespace krachberg {

// One game: its host and its port, and an address that is the entry's own or that may join
// it: an IPv4 address where the entry has none yet (a host's IPv6 answer often comes
// first), and any IPv6 address of an entry that shows its IPv4 one (a host answers from each
// of its interfaces; what it shows stays the IPv4 address). A host without an id (of another
// version, say) is told apart by its address alone.
bool TFoundGames::isSameGame(const TEntry& entry, const QString& address, bool ipv4, const TGameAnnouncement& game)
{
    if (entry.shown.game.port != game.port || entry.shown.game.hostId != game.hostId)
        return false;
    const QString& known = ipv4 ? entry.v4 : entry.v6;
    if (game.hostId == 0 || known == address)
        return known == address;
    return known.isEmpty() || (!ipv4 && !entry.v4.isEmpty());
}

qsizetype TFoundGames::gamesFrom(const QString& address) const
{
    return std::count_if(m_games.begin(), m_games.end(),
                         [&](const TEntry& entry) { return entry.v4 == address || entry.v6 == address; });
}

void TFoundGames::take(const QString& address, bool ipv4, const TGameAnnouncement& game, std::int64_t nowMs)
{
    // The entry of this very address first, then one that lacks an address of this family.
    auto found = std::find_if(m_games.begin(), m_games.end(), [&](const TEntry& entry) {
        return (ipv4 ? entry.v4 : entry.v6) == address && isSameGame(entry, address, ipv4, game);
    });
    if (found == m_games.end())
        found = std::find_if(m_games.begin(), m_games.end(),
                             [&](const TEntry& entry) { return isSameGame(entry, address, ipv4, game); });
    if (found == m_games.end()) {
        if (m_games.size() >= MaxGames || gamesFrom(address) >= MaxGamesPerAddress)
            return;
        m_games.append(TEntry{});
        found = m_games.end() - 1;
    }
    TEntry& entry = *found;
    QString& known = ipv4 ? entry.v4 : entry.v6;
    if (known.isEmpty())
        known = address;
    entry.shown.game = game;
    entry.shown.seenMs = nowMs;
    entry.shown.ipv4 = !entry.v4.isEmpty();
    entry.shown.address = entry.shown.ipv4 ? entry.v4 : entry.v6;
}

void TFoundGames::forgetSilent(std::int64_t nowMs, std::int64_t lifetimeMs)
{
    m_games.removeIf([&](const TEntry& entry) { return nowMs - entry.shown.seenMs > lifetimeMs; });
}

QList<TFoundGame> TFoundGames::games() const
{
    QList<TFoundGame> sorted;
    sorted.reserve(m_games.size());
    for (const TEntry& entry : m_games)
        sorted.append(entry.shown);
    std::sort(sorted.begin(), sorted.end(), [](const TFoundGame& a, const TFoundGame& b) {
        // IPv4 first, then by address and port.
        return std::make_tuple(!a.ipv4, a.address, a.game.port) < std::make_tuple(!b.ipv4, b.address, b.game.port);
    });
    return sorted;
}

} // namespace krachberg
