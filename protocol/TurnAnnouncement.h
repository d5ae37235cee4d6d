#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace krachberg {

// The host's announcement of its turn clock at each start, without the "Krachberg: " in
// front: "Jeder Zug hat 60 Sekunden. Wer länger braucht, wird übersprungen."
QString turnTimeAnnouncement(std::int32_t seconds);

// The seconds that a chat line as the host relays it ("Krachberg: " and the announcement)
// announces, 0 for a number too large to read; nothing for any other line. A player's own
// line with the same words reads the same: the host's chat keeps players' lines from looking
// like its own.
std::optional<std::int32_t> announcedTurnTime(QStringView chatLine);

} // namespace krachberg
