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
//
// An answer's id and name are only what its sender says: anybody on the LAN can send an
// answer with a real host's id. So one entry shows one IPv4 address, and a second IPv4
// address with the same id and port is a game of its own in the list: both show, each with
// the address it answered from, and a player sees which one it joins. A forged answer never
// moves a game that answered over IPv4 to the forger's address. IPv6 answers join the entry
// that shows an IPv4 address (a host answers from each interface's link-local address); a
// host heard over IPv6 alone shows one entry per IPv6 address it answered from.
class TFoundGames {
public:
    // Answers from more games than this are dropped: a LAN party has a few, and forged
    // answers must not grow a lobby's list without end.
    static constexpr qsizetype MaxGames = 256;
    // One address answers for at most this many games: a machine runs a host or two, and a
    // flood of answers from one address with ever new ids or ports must not fill the list
    // before the real games have answered.
    static constexpr qsizetype MaxGamesPerAddress = 16;

    // An answer from address. A game that answered over IPv4 shows its IPv4 address: it is
    // what players read and type.
    void take(const QString& address, bool ipv4, const TGameAnnouncement& game, std::int64_t nowMs);
    // Drops the games that have not answered since nowMs - lifetimeMs.
    void forgetSilent(std::int64_t nowMs, std::int64_t lifetimeMs);
    void clear() { m_games.clear(); }

    // Ordered by address, then port, so that a list of them reads the same each time.
    QList<TFoundGame> games() const;

private:
    struct TEntry {
        TFoundGame shown;
        // The addresses it answered from, one of each family at most; empty where none.
        QString v4;
        QString v6;
    };

    static bool isSameGame(const TEntry& entry, const QString& address, bool ipv4, const TGameAnnouncement& game);
    qsizetype gamesFrom(const QString& address) const;

    QList<TEntry> m_games;
};

} // namespace krachberg
