// The session's landscapes and winds come from the generator it was given, nothing else.
#include "host/Session.h"
#include "model/Random.h"
#include "protocol/Messages.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <vector>

using namespace krachberg;

namespace {

// Two players on connections 1 and 2 play a take-turns game; every shot goes off the field
// over the nearer edge, so the game runs on and each state carries a new wind.
struct TPlayedGame {
    // The rejoin tokens count up: the system's would differ from game to game.
    explicit TPlayedGame(std::uint32_t seed) : session(TRandom(seed), [this] { return ++tokens; }) {}

    // One step of the game at a time, so that two games can be played side by side.
    std::vector<QByteArray> step(int n)
    {
        const TSessionTime now = n;
        switch (n) {
        case 0:
            session.startHosting(TGameMode::TakeTurns);
            return keep(session.hostingStarted(0, now));
        case 1:
            return keep(session.connectionOpened(1, QStringLiteral("127.0.0.1"), now));
        case 2:
            return keep(session.bytesRead(1, "001-001:Anna", now));
        case 3:
            return keep(session.connectionOpened(2, QStringLiteral("127.0.0.1"), now));
        case 4:
            return keep(session.bytesRead(2, "002-001:Ben", now));
        case 5:
            return keep(session.bytesRead(1, "001-010:1", now));
        default:
            return keep(shoot(n % 2 == 0 ? 1 : 2, now));
        }
    }

    TSessionOutput shoot(std::int32_t slot, TSessionTime now)
    {
        const char* angle = session.spiel().Players[slot].X < FieldColumns / 2 ? "170" : "10";
        const QByteArray shot = playerMessage(playerPrefix(slot), TPlayerCode::Shot, shotPayload(slot, angle, "100"));
        return session.bytesRead(static_cast<TConnectionId>(slot), shot, now);
    }

    std::vector<QByteArray> keep(const TSessionOutput& output)
    {
        lastBattlefield = output.battlefield;
        std::vector<QByteArray> bytes;
        for (const TSend& send : output.sends)
            bytes.push_back(send.bytes);
        return bytes;
    }

    std::uint64_t tokens = 0;
    TSession session;
    std::optional<TSpiel> lastBattlefield;
};

constexpr int Steps = 16;

} // namespace

// Played step by step side by side, two sessions with one seed send the same bytes: neither
// draws from a generator the other also draws from. Another seed gives another landscape.
TEST(SessionSeed, SameSeedReplaysTheGameByteForByte)
{
    TPlayedGame first(77);
    TPlayedGame second(77);
    TPlayedGame other(78);
    std::vector<std::int32_t> winds;
    for (int n = 0; n < Steps; ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n);
        const std::vector<QByteArray> sent = first.step(n);
        ASSERT_EQ(second.step(n), sent);
        other.step(n);
        winds.push_back(first.session.spiel().Wind);
    }
    ASSERT_TRUE(first.session.gameRunning()) << "the shots missed, the game runs on";
    EXPECT_NE(first.session.spiel().Heights, other.session.spiel().Heights);
    EXPECT_GT(std::set<std::int32_t>(winds.begin(), winds.end()).size(), 1u) << "the winds change from turn to turn";
}

// The host's view is drawn by its owner: the session hands over the battlefield whenever it
// changed for the view, and only then.
TEST(SessionSeed, TheBattlefieldToShowComesWithEachShotAndNewLandscape)
{
    TPlayedGame game(5);
    for (int n = 0; n <= 5; ++n)
        game.step(n);
    EXPECT_FALSE(game.lastBattlefield.has_value()) << "a start shows nothing new on the host's view";
    game.step(6);
    ASSERT_TRUE(game.lastBattlefield.has_value());
    EXPECT_EQ(game.lastBattlefield->StateToString(), game.session.spiel().StateToString());
    game.keep(game.session.newLandscape(100));
    ASSERT_TRUE(game.lastBattlefield.has_value());
    EXPECT_EQ(game.lastBattlefield->Heights, game.session.spiel().Heights);
    game.keep(game.session.bytesRead(1, "001-050:Anna: hallo", 101));
    EXPECT_FALSE(game.lastBattlefield.has_value()) << "a chat line changes nothing on the field";
}
