#include "host/Score.h"

#include "host/Clients.h"
#include "host/Limits.h"
#include "model/Spiel.h"
#include "protocol/Wire.h"

#include <QStringList>

#include <algorithm>

namespace krachberg {

namespace {

// The slot of the only gun still standing, or -1 when none is.
std::int32_t winnerSlot(const TSpiel& spiel)
{
    for (std::int32_t j = 1; j <= SlotCount; ++j)
        if (isInPlay(spiel.Players[j]))
            return j;
    return -1;
}

// Nick names may hold line breaks; the score must stay one chat line.
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

} // namespace

QString TScore::gameOver(const TSpiel& spiel, const TCLients& clients)
{
    const std::int32_t winner = winnerSlot(spiel);
    ++m_games;
    QString winnerName;
    for (std::int32_t k = 1; k <= clients.Count; ++k) {
        const TClient& client = clients.Items[k];
        const QString name = oneLine(client.NickName);
        // A player whose nick name has not arrived yet has no name to keep score under.
        if (!name.isEmpty())
            entryOf(name).lastGame = m_games;
        if (winner != -1 && client.PlayerNo == winner)
            winnerName = name.isEmpty() ? QStringLiteral("Spieler %1").arg(winner) : name;
    }
    QString line;
    if (winnerName.isEmpty()) {
        line += QStringLiteral("Niemand ist übrig geblieben.");
    } else {
        ++entryOf(winnerName).wins;
        line += QStringLiteral("%1 hat gewonnen.").arg(winnerName);
    }
    trim();
    if (m_entries.isEmpty())
        return line;
    line += QStringLiteral(" Siege: ");
    return line + tableText(toWire(line).size());
}

std::int32_t TScore::winsOf(const QString& nickName) const
{
    for (const TEntry& entry : m_entries)
        if (entry.nickName == nickName)
            return entry.wins;
    return 0;
}

TScore::TEntry& TScore::entryOf(const QString& nickName)
{
    for (TEntry& entry : m_entries)
        if (entry.nickName == nickName)
            return entry;
    m_entries.append(TEntry{nickName, 0, m_games});
    return m_entries.last();
}

void TScore::trim()
{
    // The connected names were all seen at this game, and there are fewer of them than
    // places, so only names of players who left are dropped.
    static_assert(ClientCapacity < MaxScoreNames, "the connected names always fit the table");
    while (m_entries.size() > MaxScoreNames) {
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                             [](const TEntry& a, const TEntry& b) {
                                                 return a.lastGame < b.lastGame;
                                             });
        m_entries.erase(oldest);
    }
}

// Most wins first; equal wins in the order the names first took part.
QString TScore::tableText(qsizetype usedBytes) const
{
    static const QString separator = QStringLiteral(", ");
    static const QString more = QStringLiteral("\u2026");
    QList<TEntry> sorted = m_entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TEntry& a, const TEntry& b) { return a.wins > b.wins; });
    QStringList parts;
    for (const TEntry& entry : sorted)
        parts.append(QStringLiteral("%1 %2").arg(entry.nickName).arg(entry.wins));
    // Every character of a name came off the wire, so it is one byte there.
    const qsizetype budget = MaxScoreLineBytes - usedBytes;
    const qsizetype moreBytes = separator.size() + 1;
    QString text;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const qsizetype cost = (i == 0 ? 0 : separator.size()) + toWire(parts[i]).size();
        const bool last = i + 1 == parts.size();
        if (toWire(text).size() + cost + (last ? 0 : moreBytes) > budget)
            return text + (i == 0 ? more : separator + more);
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

} // namespace krachberg
