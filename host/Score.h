#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace krachberg {

class TCLients;
class TSpiel;

// The wins of every nick name over the life of one host, and the text of the chat line that
// the host sends to all players when a game ends, for example
// "Anna hat gewonnen. Siege: Anna 2, Ben 1".
class TScore {
public:
    // Counts a game that has just ended: its winner, the last gun in play (isInPlay; none
    // when all are out), gets a win; every registered nick name is on the
    // table from its first game on, with no win as well. Returns the text to send.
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
