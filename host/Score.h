#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace krachberg {

class TCLients;
class TSpiel;

// The wins of the nick names that played on one host, and the text of the chat line that
// the host sends to all players when a game ends, for example
// "Anna hat gewonnen. Siege: Anna 2, Ben 1".
//
// The table holds at most MaxScoreNames names: those of the connected players and, after
// them, the names that played most recently; a name that falls off starts from nothing when
// it comes back. The line lists the wins, most first, up to MaxScoreLineBytes on the wire and
// "…" for the rest.
class TScore {
public:
    // Counts a game that has just ended: its winner, the last gun in play (isInPlay; none
    // when all are out), gets a win; every registered nick name is on the
    // table from its first game on, with no win as well. Returns the text to send.
    QString gameOver(const TSpiel& spiel, const TCLients& clients);

    // The wins of that nick name so far.
    std::int32_t winsOf(const QString& nickName) const;
    // How many names the table holds.
    qsizetype size() const { return m_entries.size(); }

private:
    struct TEntry {
        QString nickName;
        std::int32_t wins = 0;
        // The number of the last game the name was connected at the end of.
        std::int64_t lastGame = 0;
    };

    TEntry& entryOf(const QString& nickName);
    // Drops the names that played longest ago, beyond MaxScoreNames.
    void trim();
    // The table after a line that already holds usedBytes on the wire.
    QString tableText(qsizetype usedBytes) const;

    // In the order the nick names first took part.
    QList<TEntry> m_entries;
    std::int64_t m_games = 0;
};

} // namespace krachberg
