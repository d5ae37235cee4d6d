/*
 * Checks that the turn time survives the way from the host's sentence to the player's reading of
 * it, and that similar lines are not taken for it. asRelayed adds the host's name, without which
 * the reader accepts nothing.
 */
#include "protocol/TurnAnnouncement.h"

#include <gtest/gtest.h>

#include <optional>

using namespace krachberg;

namespace {

QString asRelayed(const QString& text)
{
    return QStringLiteral("Krachberg: ") + text;
}

// What the host writes, a player reads back as the same seconds.
TEST(TurnAnnouncement, ThePlayerReadsTheSecondsTheHostWrote)
{
    EXPECT_EQ(turnTimeAnnouncement(1), QStringLiteral("Jeder Zug hat 1 Sekunde. Wer länger braucht, wird übersprungen."));
    // 1 takes the singular "Sekunde" and the others the plural, so the reader has to know both
    // forms.
    for (std::int32_t seconds : {1, 2, 60, 86400}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(announcedTurnTime(asRelayed(turnTimeAnnouncement(seconds))), seconds);
    }
}

// Two failures differ: nullopt means the line is no announcement, while 0 means it is one whose
// number, here 99999999999, does not fit 32 bits.
TEST(TurnAnnouncement, AnyOtherLineAnnouncesNothing)
{
    const QString announced = turnTimeAnnouncement(30);
    const struct {
        const char* what;
        QString line;
        std::optional<std::int32_t> seconds;
    } cases[] = {
        {"without the host's name", announced, std::nullopt},
        {"a player's line", QStringLiteral("Ben: ") + announced, std::nullopt},
        {"quoted in a longer line", asRelayed(announced + QStringLiteral(" Echt?")), std::nullopt},
        {"no number", asRelayed(QStringLiteral("Jeder Zug hat viele Sekunden. Wer länger braucht, wird übersprungen.")),
         std::nullopt},
        {"a number too large to read",
         asRelayed(QStringLiteral("Jeder Zug hat 99999999999 Sekunden. Wer länger braucht, wird übersprungen.")), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(announcedTurnTime(c.line), c.seconds);
    }
}

} // namespace
