/*
 * Boils a recording down to the players its chat lines name, the winner and the number of shots
 * that the replay timeline finds, then words this as one line of text.
 */
#include "client/RecordingSummary.h"

#include "client/ReplayTimeline.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"

#include <QRegularExpression>

#include <exception>

namespace krachberg {

namespace {

// The host's lines that name a player of the game, and whether the name is the winner's.
struct TNamingLine {
    // Group 1 must capture the name, since summarize reads it by that number.
    QRegularExpression pattern;
    bool winner;
};

const std::vector<TNamingLine>& namingLines()
{
    // The winner's pattern has no end anchor, so more text may follow its full stop.
    static const std::vector<TNamingLine> lines{
        {QRegularExpression(QStringLiteral("^Krachberg: (.+) hat gewonnen\\.")), true},
        {QRegularExpression(QStringLiteral("^Krachberg: (.+) ist ausgeschieden\\.$")), false},
        {QRegularExpression(QStringLiteral("^Krachberg: (.+) hat das Spiel verlassen\\.$")), false},
    };
    return lines;
}

} // namespace

TRecordingSummary summarize(const TRecording& recording)
{
    TRecordingSummary summary;
    summary.shots = static_cast<std::int32_t>(TReplayTimeline(recording).shots().size());
    for (const TRecordedMessage& m : recording.messages) {
        THostMessage message;
        // A message that does not parse is skipped, and the ones after it still count.
        try {
            message = parseHostMessage(m.message);
        } catch (const std::exception&) {
            continue;
        }
        if (message.code != THostCode::Chat)
            continue;
        const QString line = fromWire(message.payload);
        for (const TNamingLine& naming : namingLines()) {
            const QRegularExpressionMatch match = naming.pattern.match(line);
            if (!match.hasMatch())
                continue;
            const QString name = match.captured(1);
            // A player named again stays listed once, at the place of the first naming.
            if (!summary.players.contains(name))
                summary.players.append(name);
            // With several winner lines the last one stands.
            if (naming.winner)
                summary.winner = name;
        }
    }
    return summary;
}

QString summaryText(const TRecordingSummary& summary)
{
    QStringList parts;
    if (!summary.players.isEmpty())
        parts.append(summary.players.join(QStringLiteral(", ")));
    if (!summary.winner.isEmpty())
        parts.append(QStringLiteral("Sieger: %1").arg(summary.winner));
    // Added even without shots, so the text is never empty: no names and no winner give "0
    // Schüsse".
    parts.append(summary.shots == 1 ? QStringLiteral("1 Schuss") : QStringLiteral("%1 Schüsse").arg(summary.shots));
    return parts.join(QStringLiteral("; "));
}

} // namespace krachberg
