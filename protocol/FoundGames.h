#pragma once

#include "protocol/Discovery.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace krachberg {

// A game that answered: where it answered from, what it told, and when it last did.
struct TFoundGame {
    // The host's address as players type it: dotted IPv4, or IPv6 with its scope.
    QString address;
    bool ipv4 = true;
    TGameAnnouncement game;
    std::int64_t seenMs = 0;
};

// The games found so far, one entry per game however many ways its answers came (by IPv4
// broadcast and by IPv6 multicast, again with every query). Time comes in as an argument.
class TFoundGames {
public:
    // Answers from more games than this are dropped: a LAN party has a few, and forged
    // answers must not grow a lobby's list without end.
    static constexpr qsizetype MaxGames = 256;

    // An answer from address. A game that answered over IPv4 keeps its IPv4 address: it is
    // what players read and type.
    void take(const QString& address, bool ipv4, const TGameAnnouncement& game, std::int64_t nowMs);
    // Drops the games that have not answered since nowMs - lifetimeMs.
    void forgetSilent(std::int64_t nowMs, std::int64_t lifetimeMs);
    void clear() { m_games.clear(); }

    // Ordered by address, then port, so that a list of them reads the same each time.
    QList<TFoundGame> games() const;

private:
    QList<TFoundGame> m_games;
};

} // namespace krachberg
