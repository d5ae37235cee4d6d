#include "SessionFixture.h"

#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "tests/support/ShotAt.h"

#include <QByteArray>
#include <QString>

using namespace krachberg;

namespace {

constexpr std::int32_t RejoinS = 90;

QByteArray hostChat(const QString& text)
{
    return hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: ") + text));
}

QByteArray shotMessage(const QByteArray& prefix, const TShot& shot)
{
    return playerMessage(prefix, TPlayerCode::Shot,
                         QByteArray::number(shot.Player) + ',' + QByteArray::number(shot.Angle) + ',' +
                             QByteArray::number(shot.Speed));
}

// Anna and Ben in a running game that Anna started, a grace period of RejoinS seconds.
class HostRejoinTest : public HostTest {
protected:
    void startGame(TGameMode gameMode, std::int32_t rejoinS = RejoinS)
    {
        apply(m_session.setRejoinTime(rejoinS, m_now));
        joinTwo(m_a, m_b);
        game().GameMode = gameMode;
        m_a->send("001-010:1");
        ASSERT_TRUE(nextIsState(*m_a, THostCode::NextMove));
        ASSERT_TRUE(nextIsState(*m_b, THostCode::NextMove));
        ASSERT_TRUE(m_session.gameRunning());
    }

    // Ben comes back on a new connection, as his window does: "999:" for the running game,
    // his nick name, then the welcome with his old slot, answered with his nick name again.
    std::unique_ptr<TSessionClient> benComesBack()
    {
        auto back = join("Ben");
        const std::int32_t id = m_session.clients().idOf(back->connection());
        EXPECT_EQ(back->next(), hostMessage(THostCode::Welcome, welcomePayload(id, 2))) << "the old slot";
        back->Prefix = welcomePrefix(welcomePayload(id, 2));
        back->send(playerMessage(back->Prefix, TPlayerCode::NickName, "Ben"));
        return back;
    }

    // A shot of Anna's that flies off the field and hurts nobody.
    void annaMisses() { m_a->send("001-020:1,0,100"); }

    std::unique_ptr<TSessionClient> m_a, m_b;
};

class HostRejoinModeTest : public HostRejoinTest, public ::testing::WithParamInterface<TGameMode> {};

} // namespace

// Ben's connection ends without "999:": his gun stays, everybody hears he may come back, and
// taking turns his turn passes on at once, without waiting for the turn clock. His window
// comes back with his nick name, gets his slot back and fires; the game ends with him in it.
TEST_P(HostRejoinModeTest, ADroppedPlayerKeepsItsGunAndTakesItBackByNickName)
{
    const bool turns = GetParam() == TGameMode::TakeTurns;
    setTurnTime(60);
    startGame(GetParam());
    if (turns) {
        ASSERT_EQ(m_a->next(), hostChat(QStringLiteral("Jeder Zug hat 60 Sekunden. Wer länger braucht, wird übersprungen.")));
    }
    const std::int32_t benDamage = m_session.spiel().Players[2].Damage;

    m_b->close();
    EXPECT_EQ(m_a->next(), hostChat(QStringLiteral("Ben ist vorerst weg und kann innerhalb von 90 Sekunden zurückkommen.")));
    EXPECT_TRUE(m_session.isAbsent(2));
    EXPECT_TRUE(m_session.spiel().Players[2].Active);
    EXPECT_EQ(m_session.spiel().Players[2].Damage, benDamage);
    EXPECT_EQ(m_session.clients().Count, 2) << "his entry stays";
    EXPECT_TRUE(m_view.log.contains("gone 2: slot 2 (Ben), its gun waits 90 s")) << qPrintable(m_view.log.join('\n'));

    const TSessionTime missed = m_now;
    annaMisses();
    ASSERT_TRUE(nextIsState(*m_a, THostCode::NextMove));
    EXPECT_EQ(m_now, missed) << "nothing waited for the time";
    if (turns) {
        EXPECT_EQ(m_session.spiel().Turn, 1) << "Ben's turn passed on at once";
        EXPECT_EQ(m_a->next(), hostChat(QStringLiteral("Ben ist nicht da und wird übersprungen.")));
        EXPECT_TRUE(m_view.log.contains("skip: slot 2 (Ben), gone for now"));
    }

    passTime(RejoinS * 1000 / 2);
    auto back = benComesBack();
    ASSERT_TRUE(nextIsState(*back, THostCode::NextMove));
    EXPECT_EQ(m_a->next(), hostChat(QStringLiteral("Ben ist wieder da.")));
    EXPECT_EQ(back->next(), hostChat(QStringLiteral("Ben ist wieder da.")));
    const std::int32_t id = m_session.clients().idOf(back->connection());
    EXPECT_FALSE(m_session.isAbsent(2));
    EXPECT_EQ(m_session.clients().Count, 2);
    EXPECT_EQ(m_session.clients().PlayerOf(id), 2);
    EXPECT_EQ(m_session.clients().SocketOf(2), 0u) << "the old entry is gone";
    EXPECT_FALSE(m_session.spiel().Players[3].Active) << "the slot it came in on is free again";
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("back %1: slot 2 (Ben)").arg(id)));

    if (turns) {
        annaMisses();
        ASSERT_TRUE(nextIsState(*m_a, THostCode::NextMove));
        ASSERT_TRUE(nextIsState(*back, THostCode::NextMove));
        ASSERT_EQ(m_session.spiel().Turn, 2) << "Ben's turn again";
    }
    game().Players[1].Damage = OutDamage - 1;
    const TShot hit = shotAt(m_session.spiel(), 2, 1, 0);
    back->send(shotMessage(back->Prefix, hit));
    ASSERT_TRUE(nextIsState(*m_a, THostCode::GameOver));
    ASSERT_TRUE(nextIsState(*back, THostCode::GameOver));
    EXPECT_EQ(m_session.score().winsOf(QStringLiteral("Ben")), 1);
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Modes, HostRejoinModeTest, ::testing::Values(TGameMode::TakeTurns, TGameMode::FireTogether),
                         [](const ::testing::TestParamInfo<TGameMode>& info) {
                             return std::string(info.param == TGameMode::TakeTurns ? "TakingTurns" : "FiringTogether");
                         });

struct TGraceCase {
    const char* name;
    std::int32_t rejoinS;
};

class HostGraceTest : public HostRejoinTest, public ::testing::WithParamInterface<TGraceCase> {};

// Once the grace period is over the drop is a leave, exactly as one at the moment of the
// break would have been; without a grace period it is one at once.
TEST_P(HostGraceTest, AfterTheGracePeriodTheDropIsALeave)
{
    const std::int32_t rejoinS = GetParam().rejoinS;
    startGame(TGameMode::TakeTurns, rejoinS);
    const TSessionTime dropped = m_now;
    m_b->close();
    if (rejoinS > 0) {
        ASSERT_EQ(m_a->next(), hostChat(QStringLiteral("Ben ist vorerst weg und kann innerhalb von 2 Sekunden zurückkommen.")));
        passTime(rejoinS * 1000 - 1);
        EXPECT_TRUE(m_session.isAbsent(2));
        EXPECT_EQ(m_a->pending(), 0);
    }
    // Anna alone: she waits for players, as after a leave.
    ASSERT_TRUE(nextIsState(*m_a, THostCode::WaitForPlayers));
    EXPECT_EQ(m_now - dropped, rejoinS * 1000);
    EXPECT_FALSE(m_session.isAbsent(2));
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_FALSE(m_session.spiel().Players[2].Active);
    EXPECT_EQ(m_session.clients().Count, 1);
    EXPECT_TRUE(m_view.log.contains("leave 2: slot 2"));
    EXPECT_EQ(m_view.log.contains("gone 2: not back within 2 s"), rejoinS > 0);
    EXPECT_EQ(m_session.nextWake(), std::nullopt) << "nothing waits any more";

    // A Ben who comes now is a new player: the game he had is over.
    auto late = join("Ben");
    EXPECT_TRUE(nextIsState(*m_a, THostCode::InviteToStart));
    EXPECT_TRUE(nextIsState(*late, THostCode::InviteToStart));
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(GracePeriods, HostGraceTest,
                         ::testing::Values(TGraceCase{"TwoSeconds", 2}, TGraceCase{"None", 0}),
                         [](const ::testing::TestParamInfo<TGraceCase>& info) { return std::string(info.param.name); });

// The game ending while Ben is gone makes his drop a leave then.
TEST_F(HostRejoinTest, TheEndOfTheGameMakesTheDropALeave)
{
    startGame(TGameMode::TakeTurns);
    auto cleo = join("Cleo");
    ASSERT_TRUE(nextIsState(*cleo, THostCode::NextMove));
    m_b->close();
    for (TSessionClient* client : {m_a.get(), cleo.get()})
        ASSERT_EQ(client->next(), hostChat(QStringLiteral("Ben ist vorerst weg und kann innerhalb von 90 Sekunden zurückkommen.")));
    // Anna shoots Ben's waiting gun down: hers is the only one left.
    game().Players[2].Damage = OutDamage - 1;
    m_a->send(shotMessage(m_a->Prefix, shotAt(m_session.spiel(), 1, 2, 0)));
    // The game over, its winner, then Ben's leave as it is told to the two left: an
    // invitation to the next game.
    for (TSessionClient* client : {m_a.get(), cleo.get()}) {
        EXPECT_TRUE(client->next().startsWith("006:"));
        EXPECT_TRUE(client->next().startsWith("050:Krachberg: Anna hat gewonnen."));
        EXPECT_TRUE(nextIsState(*client, THostCode::InviteToStart));
    }
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_FALSE(m_session.isAbsent(2));
    EXPECT_EQ(m_session.clients().SocketOf(2), 0u);
    EXPECT_FALSE(m_session.spiel().Players[2].Active);
    EXPECT_EQ(m_session.score().winsOf(QStringLiteral("Anna")), 1);
    EXPECT_TRUE(m_view.log.contains("leave 2: slot 2"));
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

// Two windows may carry the same name: a newcomer whose nick name a connected player has gets
// no gun; nor does one with any other name while a player is gone.
TEST_F(HostRejoinTest, ANickNameOfAConnectedPlayerGetsNoGun)
{
    startGame(TGameMode::TakeTurns);
    auto second = join("Ben");
    ASSERT_TRUE(nextIsState(*second, THostCode::NextMove));
    EXPECT_TRUE(NothingBeforeChat(*m_a, {m_a.get(), m_b.get(), second.get()}));
    EXPECT_EQ(m_session.spiel().Players[3].Damage, OutDamage);

    m_b->close();
    for (TSessionClient* client : {m_a.get(), second.get()})
        ASSERT_EQ(client->next(), hostChat(QStringLiteral("Ben ist vorerst weg und kann innerhalb von 90 Sekunden zurückkommen.")));
    auto other = join("Otto");
    ASSERT_TRUE(nextIsState(*other, THostCode::NextMove));
    EXPECT_TRUE(NothingBeforeChat(*m_a, {m_a.get(), second.get(), other.get()}));
    EXPECT_TRUE(m_session.isAbsent(2));
    EXPECT_EQ(m_session.spiel().Players[4].Damage, OutDamage);
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

// A slow join is not a silent one: the ten seconds to answer count from the moment the peer's
// TCP has acknowledged the welcome; one that never is closed after UnacknowledgedWelcomeMs.
TEST_F(HostRejoinTest, TheTimeToAnswerCountsFromTheAcknowledgedWelcome)
{
    m_acknowledgeAtOnce = false;
    auto slow = connect();
    auto never = connect();
    EXPECT_EQ(slow->next(), QByteArray("001:1,1"));
    EXPECT_EQ(never->next(), QByteArray("001:2,2"));
    const TSessionTime sent = m_now;
    passTime(3 * WelcomeAnswerMs / 2);
    EXPECT_TRUE(slow->isConnected()) << "still on its way, not silent";
    acknowledge(slow->connection());
    acknowledge(slow->connection());
    const TSessionTime acknowledged = m_now;
    ASSERT_TRUE(passTimeUntil([&] { return slow->closedByHost(); }, 2 * WelcomeAnswerMs));
    EXPECT_EQ(m_now - acknowledged, WelcomeAnswerMs) << "a second acknowledgement changes nothing";
    EXPECT_TRUE(never->isConnected());
    ASSERT_TRUE(passTimeUntil([&] { return never->closedByHost(); }, UnacknowledgedWelcomeMs));
    EXPECT_EQ(m_now - sent, UnacknowledgedWelcomeMs);
    EXPECT_EQ(m_view.log.filter("no answer to the welcome").size(), 2);

    // An answer before the acknowledgement keeps the connection, as any answer does.
    auto quick = connect();
    EXPECT_TRUE(quick->next().startsWith("001:3,"));
    quick->send("003-001:Quick");
    passTime(2 * UnacknowledgedWelcomeMs);
    EXPECT_TRUE(quick->isConnected());
}
