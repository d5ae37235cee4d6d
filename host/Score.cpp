#include "host/Score.h"

#include "host/Clients.h"
#include "model/Spiel.h"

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
    QString winnerName;
    for (std::int32_t k = 1; k <= clients.Count; ++k) {
        const TClient& client = clients.Items[k];
        const QString name = oneLine(client.NickName);
        // A player whose nick name has not arrived yet has no name to keep score under.
        if (!name.isEmpty())
            entryOf(name);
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
    if (!m_entries.isEmpty())
        line += QStringLiteral(" Siege: ") + tableText();
    return line;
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
    m_entries.append(TEntry{nickName, 0});
    return m_entries.last();
}

// Most wins first; equal wins in the order the names first took part.
QString TScore::tableText() const
{
    QList<TEntry> sorted = m_entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TEntry& a, const TEntry& b) { return a.wins > b.wins; });
    QStringList parts;
    for (const TEntry& entry : sorted)
        parts.append(QStringLiteral("%1 %2").arg(entry.nickName).arg(entry.wins));
    return parts.join(QStringLiteral(", "));
}

} // namespace krachberg
