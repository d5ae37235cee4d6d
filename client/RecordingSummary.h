#pragma once

#include "protocol/Recording.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace krachberg {

// What "Aufnahmen" tells of a recorded game besides its time: its players as the host's lines
// name them (knocked out, left, the winner), the winner, and the shots fired.
struct TRecordingSummary {
    QStringList players;
    // Empty when nobody won (everybody out, or the recording ends before the game did).
    QString winner;
    std::int32_t shots = 0;
};

TRecordingSummary summarize(const TRecording& recording);

// "Anna, Ben; Sieger: Ben; 7 Schüsse"
QString summaryText(const TRecordingSummary& summary);

} // namespace krachberg
