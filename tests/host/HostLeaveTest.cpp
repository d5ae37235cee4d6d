#include "SessionFixture.h"

#include "protocol/Messages.h"

using namespace krachberg;

namespace {

class HostLeaveTest : public HostTest {
protected:
    // Three players in a running take-turns game that Anna started: she has the turn.
    void startThree()
    {
        joinTwo(m_a, m_b);
        m_c = join("Cleo");
        for (TSessionClient* client : {m_a.get(), m_b.get(), m_c.get()})
            ASSERT_TRUE(nextIsState(*client, THostCode::InviteToStart));
        m_a->send("001-010:1");
        for (TSessionClient* client : {m_a.get(), m_b.get(), m_c.get()})
            ASSERT_TRUE(nextIsState(*client, THostCode::NextMove));
        ASSERT_EQ(m_session.spiel().Turn, 1);
    }

    std::unique_ptr<TSessionClient> m_a, m_b, m_c;
};

} // namespace

TEST_F(HostLeaveTest, TheTurnHolderLeavingPassesTheTurnFirst)
{
    startThree();
    m_a->send("001-999:Bye");
    const QByteArray next = m_b->next();
    EXPECT_EQ(next, stateMessage(THostCode::NextMove));
    EXPECT_EQ(m_c->next(), next);
    EXPECT_EQ(m_session.spiel().Turn, 2);
    EXPECT_FALSE(m_session.spiel().Players[1].Active);
    EXPECT_TRUE(m_session.gameRunning());
    EXPECT_FALSE(m_view.neueLandschaftEnabled);
    EXPECT_TRUE(m_a->waitClosedByHost());
    const qsizetype leave = m_view.log.indexOf("leave 1: slot 1");
    ASSERT_GE(leave, 0);
    EXPECT_TRUE(m_view.log.at(leave + 1).startsWith("next turn: slot 2,")) << qPrintable(m_view.log.join('\n'));
}

TEST_F(HostLeaveTest, LeavesDownToTwoOneAndNoClient)
{
    startThree();
    m_a->send("001-020:1,60,75");
    for (TSessionClient* client : {m_a.get(), m_b.get(), m_c.get()})
        ASSERT_TRUE(nextIsState(*client, THostCode::NextMove));
    const TShot lastShot = m_session.spiel().LastShot;
    ASSERT_EQ(lastShot.Player, 1);

    // Two left and both guns in play: the game goes on.
    m_c->send("003-999:Bye");
    EXPECT_TRUE(nextIsState(*m_a, THostCode::NextMove));
    EXPECT_TRUE(nextIsState(*m_b, THostCode::NextMove));
    EXPECT_TRUE(m_session.gameRunning());
    EXPECT_FALSE(m_view.neueLandschaftEnabled);
    EXPECT_EQ(m_session.spiel().LastShot, lastShot);

    // One left: it waits, still shown the last shot, which the host clears afterwards. Ben
    // has the turn, so Anna's leave passes none.
    ASSERT_EQ(m_session.spiel().Turn, 2);
    TSpiel expected = m_session.spiel();
    expected.Players[1].Active = false;
    m_a->send("001-999:Bye");
    EXPECT_EQ(m_b->next(),
              hostMessage(THostCode::WaitForPlayers, QByteArray::fromStdString(expected.StateToString())));
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_TRUE(m_view.neueLandschaftEnabled);
    EXPECT_EQ(m_session.spiel().LastShot, MakeShot(0, 0, 0, 0));

    // None left: nothing to send to.
    m_view.neueLandschaftEnabled = false;
    m_b->send("002-999:Bye");
    EXPECT_TRUE(m_b->waitClosedByHost());
    EXPECT_EQ(m_session.clients().Count, 0);
    EXPECT_TRUE(m_view.Clients.isEmpty());
    EXPECT_TRUE(m_view.neueLandschaftEnabled);
    EXPECT_FALSE(m_session.gameRunning());
    for (std::int32_t slot = 1; slot <= SlotCount; ++slot)
        EXPECT_FALSE(m_session.spiel().Players[slot].Active) << slot;
}

// With two left and fewer than two guns in play the game is over, but the two are invited to
// a new one rather than sent the game over state, and the button stays as it was.
TEST_F(HostLeaveTest, ALeaveThatEndsTheGameInvitesTheTwoLeft)
{
    startThree();
    game().Players[2].Damage = OutDamage;
    m_c->send("003-999:Bye");
    EXPECT_TRUE(nextIsState(*m_a, THostCode::InviteToStart));
    EXPECT_TRUE(nextIsState(*m_b, THostCode::InviteToStart));
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_FALSE(m_view.neueLandschaftEnabled);
}

// That game over still counts: the two left learn who won, as after a shot that ends a
// game, and once only.
TEST_F(HostLeaveTest, ALeaveThatEndsTheGameNamesTheWinnerOnce)
{
    startThree();
    game().Players[2].Damage = OutDamage;
    m_c->send("003-999:Bye");
    ASSERT_TRUE(nextIsState(*m_a, THostCode::InviteToStart));
    ASSERT_TRUE(nextIsState(*m_b, THostCode::InviteToStart));
    const QByteArray line("050:Krachberg: Anna hat gewonnen. Siege: Anna 1, Ben 0");
    EXPECT_EQ(m_a->next(), line);
    EXPECT_EQ(m_b->next(), line);
    EXPECT_EQ(m_session.score().winsOf(QStringLiteral("Anna")), 1);
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("chat host: Krachberg: Anna hat gewonnen. Siege: Anna 1, Ben 0")));

    // A late shot finds the game over again; it counted already.
    m_a->send("001-020:1,45,50");
    EXPECT_TRUE(nextIsState(*m_a, THostCode::GameOver));
    EXPECT_TRUE(nextIsState(*m_b, THostCode::GameOver));
    EXPECT_TRUE(NothingBeforeChat(*m_a, {m_a.get(), m_b.get()}));
    EXPECT_EQ(m_session.score().winsOf(QStringLiteral("Anna")), 1);
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

// A player whose connection ends without "999:" leaves all the same: otherwise its slot
// stays taken and a take-turns game waits at its turn for good.
TEST_F(HostLeaveTest, APeerThatClosesOrBreaksWithoutByeLeaves)
{
    startThree();
    m_a->abort();
    const QByteArray next = m_b->next();
    EXPECT_EQ(next, stateMessage(THostCode::NextMove));
    EXPECT_EQ(m_c->next(), next);
    EXPECT_EQ(m_session.spiel().Turn, 2);
    EXPECT_FALSE(m_session.spiel().Players[1].Active);
    EXPECT_EQ(m_session.clients().Count, 2);
    EXPECT_EQ(m_view.Clients, (QStringList{"127.0.0.1: Ben", "127.0.0.1: Cleo"}));
    EXPECT_TRUE(m_view.log.contains("disconnect 1"));

    m_c->close();
    EXPECT_TRUE(nextIsState(*m_b, THostCode::WaitForPlayers));
    EXPECT_EQ(m_session.clients().Count, 1);
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_TRUE(m_view.neueLandschaftEnabled);

    // The freed slots go to the next players.
    auto d = connect();
    EXPECT_EQ(d->next(), QByteArray("001:4,1"));
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

TEST_F(HostLeaveTest, ByeAndCloseTogetherLeaveOnce)
{
    startThree();
    m_b->send("002-999:Bye");
    m_b->close();
    // Closed by the host, the connection raises no disconnect; one that came all the same
    // names nobody the session knows.
    apply(m_session.connectionClosed(m_b->connection(), m_now));
    EXPECT_TRUE(nextIsState(*m_a, THostCode::NextMove));
    EXPECT_TRUE(nextIsState(*m_c, THostCode::NextMove));
    // Ben's close went out before Anna's chat line: a second leave would come first.
    EXPECT_TRUE(NothingBeforeChat(*m_a, {m_a.get(), m_c.get()}));
    EXPECT_EQ(m_session.clients().Count, 2);
    EXPECT_EQ(m_view.log.filter("leave").size(), 1);
}
