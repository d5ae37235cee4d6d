#include "SessionFixture.h"

#include "protocol/Messages.h"

using namespace krachberg;

namespace {

std::uint8_t byte(const QByteArray& message, int stateIndex)
{
    return static_cast<std::uint8_t>(message.at(4 + stateIndex));
}

constexpr int TurnByte = 240;
constexpr int LastShotPlayerByte = 241;
constexpr int LastShotAngleByte = 242;
constexpr int LastShotSpeedByte = 243;

} // namespace

// The two-player game as it goes over the wire, step by step.
TEST_F(HostTest, TypicalGameTakingTurnsByteForByte)
{
    // 1-3: the first player, alone.
    auto a = connect();
    EXPECT_EQ(a->next(), QByteArray("001:1,1"));
    a->send("001-001:Anna");
    EXPECT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    EXPECT_EQ(m_view.Clients, QStringList{"127.0.0.1: Anna"});

    // 4-6: the second one makes both invited.
    auto b = connect();
    EXPECT_EQ(b->next(), QByteArray("001:2,2"));
    b->send("002-001:Ben");
    const QByteArray invite = a->next();
    EXPECT_EQ(invite, stateMessage(THostCode::InviteToStart));
    EXPECT_EQ(b->next(), invite);
    EXPECT_EQ(m_view.Clients, (QStringList{"127.0.0.1: Anna", "127.0.0.1: Ben"}));
    EXPECT_TRUE(m_view.neueLandschaftEnabled);

    // 7-8: Anna starts and moves first.
    a->send("001-010:1");
    const QByteArray started = a->next();
    EXPECT_EQ(started, stateMessage(THostCode::NextMove));
    EXPECT_EQ(b->next(), started);
    EXPECT_EQ(byte(started, TurnByte), 1);
    EXPECT_EQ(byte(started, LastShotPlayerByte), 0);
    EXPECT_TRUE(m_session.gameRunning());
    EXPECT_FALSE(m_view.neueLandschaftEnabled);

    // 9-10: one shot cannot end a fresh game, so Ben moves next.
    const std::int32_t windBefore = m_session.spiel().Wind;
    a->send("001-020:1,60,75");
    const QByteArray moved = a->next();
    EXPECT_EQ(moved, stateMessage(THostCode::NextMove));
    EXPECT_EQ(b->next(), moved);
    EXPECT_EQ(byte(moved, TurnByte), 2);
    EXPECT_EQ(byte(moved, LastShotPlayerByte), 1);
    EXPECT_EQ(byte(moved, LastShotAngleByte), 60);
    EXPECT_EQ(byte(moved, LastShotSpeedByte), 75);
    EXPECT_EQ(m_session.spiel().LastShot, MakeShot(1, 60, 75, windBefore));

    // 11-12: chat reaches both, the sender too.
    b->send("002-050:Ben: hallo");
    EXPECT_EQ(a->next(), QByteArray("050:Ben: hallo"));
    EXPECT_EQ(b->next(), QByteArray("050:Ben: hallo"));

    // 13-14: Anna leaves; Ben waits alone, told of the last shot before it is cleared.
    TSpiel expected = m_session.spiel();
    expected.Players[1].Active = false;
    a->send("001-999:Bye");
    EXPECT_TRUE(a->waitClosedByHost());
    EXPECT_EQ(b->next(), hostMessage(THostCode::WaitForPlayers,
                                     QByteArray::fromStdString(expected.StateToString())));
    EXPECT_EQ(m_session.spiel().LastShot, MakeShot(0, 0, 0, 0));
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_TRUE(m_view.neueLandschaftEnabled);
    EXPECT_EQ(m_view.Clients, QStringList{"127.0.0.1: Ben"});
    EXPECT_EQ(a->pending(), 0) << "closed after the leave, with nothing after it";
    b->Prefix = "002-";
    EXPECT_TRUE(NothingBeforeChat(*b, {b.get()}));
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(HostTest, FireTogetherGame)
{
    game().GameMode = TGameMode::FireTogether;
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);

    // The payload of a start is not read in this mode, and nobody holds the turn.
    a->send("001-010:junk");
    const QByteArray started = a->next();
    EXPECT_EQ(started, stateMessage(THostCode::NextMove));
    EXPECT_EQ(b->next(), started);
    EXPECT_EQ(byte(started, TurnByte), 0);
    EXPECT_TRUE(m_session.gameRunning());

    // Both fire for the same round; each shot is answered to all.
    b->send("002-020:2,120,60");
    QByteArray answer = a->next();
    EXPECT_EQ(answer, stateMessage(THostCode::NextMove));
    EXPECT_EQ(b->next(), answer);
    EXPECT_EQ(byte(answer, TurnByte), 0);
    EXPECT_EQ(byte(answer, LastShotPlayerByte), 2);
    a->send("001-020:1,45,70");
    answer = b->next();
    EXPECT_EQ(answer, stateMessage(THostCode::NextMove));
    EXPECT_EQ(a->next(), answer);
    EXPECT_EQ(byte(answer, LastShotPlayerByte), 1);

    // Without wind, a shell fired straight up at no speed comes down on its own gun.
    game().Players[1].Damage = 95;
    game().Wind = 0;
    const std::int32_t wind = m_session.spiel().Wind;
    a->send("001-020:1,90,0");
    const QByteArray over = a->next();
    EXPECT_EQ(over, stateMessage(THostCode::GameOver));
    EXPECT_EQ(b->next(), over);
    EXPECT_EQ(m_session.spiel().Players[1].Damage, OutDamage);
    EXPECT_EQ(m_session.spiel().Wind, wind);
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_TRUE(m_view.neueLandschaftEnabled);
}

TEST_F(HostTest, TheShotThatEndsAGamePassesNoTurn)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    b->send("002-010:2");
    EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
    EXPECT_TRUE(nextIsState(*b, THostCode::NextMove));
    EXPECT_EQ(m_session.spiel().Turn, 2);

    game().Players[2].Damage = 70;
    game().Wind = 0;
    const std::int32_t wind = m_session.spiel().Wind;
    b->send("002-020:2,90,0");
    const QByteArray over = a->next();
    EXPECT_EQ(over, stateMessage(THostCode::GameOver));
    EXPECT_EQ(b->next(), over);
    EXPECT_EQ(byte(over, TurnByte), 2);
    EXPECT_EQ(m_session.spiel().Wind, wind);
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_TRUE(m_view.neueLandschaftEnabled);
    // The host names the winner after the end.
    EXPECT_TRUE(a->next().startsWith("050:Krachberg: "));
    EXPECT_TRUE(b->next().startsWith("050:Krachberg: "));

    // A shot after the end is fired all the same.
    a->send("001-020:1,30,40");
    EXPECT_TRUE(nextIsState(*a, THostCode::GameOver));
    EXPECT_EQ(m_session.spiel().LastShot.Player, 1);
}

TEST_F(HostTest, NewLandscapeGoesToAllInRegistryOrder)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    const auto heights = m_session.spiel().Heights;
    newLandscape();
    EXPECT_NE(m_session.spiel().Heights, heights);
    const QByteArray landscape = stateMessage(THostCode::NewLandscape);
    EXPECT_EQ(a->next(), landscape);
    EXPECT_EQ(b->next(), landscape);
}
