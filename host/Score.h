#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace krachberg {

class TCLients;
class TSpiel;

// The wins of every nick name over the life of one host, and the line that the host relays to
// all players from "Krachberg" when a game ends, for example
// "Krachberg: Anna hat gewonnen. Siege: Anna 2, Ben 1".
class TScore {
public:
    // The name that the host's own chat lines come from.
    static constexpr const char* SenderName = "Krachberg";

    // Counts a game that has just ended: its winner, the last active gun with less than full
    // damage (none when all are destroyed), gets a win; every registered nick name is on the
    // table from its first game on, with no win as well. Returns the line to relay.
    QString gameOver(const TSpiel& spiel, const TCLients& clients);

    // The wins of that nick name so far.
    std::int32_t winsOf(const QString& nickName) const;

private:
    struct TEntry {
        QString nickName;
        std::int32_t wins = 0;
    };

    TEntry& entryOf(const QString& nickName);
    QString tableText() const;

    // In the order the nick names first took part.
    QList<TEntry> m_entries;
};

} // namespace krachberg
