// The host's lines on who came and went: a join under its first name, a leave of a named
// player, a gun knocked out of a running game; each once, after the state it belongs to.
#include "SessionFixture.h"

#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"

using namespace krachberg;

TEST_F(HostTest, JoinsLeavesAndKnockOutsAreToldOnceEachAfterTheirState)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    auto c = join("Cleo");
    for (TSessionClient* client : {a.get(), b.get(), c.get()})
        ASSERT_TRUE(nextIsState(*client, THostCode::InviteToStart));
    const QList<QByteArray> joined{hostLine("Anna ist dabei."), hostLine("Ben ist dabei."), hostLine("Cleo ist dabei.")};
    EXPECT_EQ(a->comingAndGoing(), joined);
    EXPECT_EQ(c->comingAndGoing(), joined.mid(2)) << "Cleo hears of herself, not of those before her";

    // A new name is no new player.
    a->send("001-001:Anna");
    for (TSessionClient* client : {a.get(), b.get(), c.get()})
        ASSERT_TRUE(nextIsState(*client, THostCode::InviteToStart));
    EXPECT_EQ(a->comingAndGoing(), joined);

    a->send("001-010:1");
    for (TSessionClient* client : {a.get(), b.get(), c.get()})
        ASSERT_TRUE(nextIsState(*client, THostCode::NextMove));

    // Cleo's shell comes down on her own gun: her line follows the state of the shot.
    game().Players[3].Damage = 95;
    game().Wind = 0;
    const TSessionOutput knocked = m_session.bytesRead(c->connection(), "003-020:3,90,0", m_now);
    ASSERT_EQ(knocked.toAll.size(), 2u);
    EXPECT_EQ(knocked.toAll[0], stateMessage(THostCode::NextMove));
    EXPECT_EQ(knocked.toAll[1], hostLine("Cleo ist ausgeschieden."));
    apply(knocked);

    // A gun that is out already is not knocked out again.
    game().Wind = 0;
    const TSessionOutput again = m_session.bytesRead(c->connection(), "003-020:3,90,0", m_now);
    EXPECT_EQ(again.toAll, std::vector<QByteArray>{stateMessage(THostCode::NextMove)});
    apply(again);

    // Ben's bye leaves Anna alone in play: the state, then the leave, then the winner.
    const TSessionOutput left = m_session.bytesRead(b->connection(), "002-999:Bye", m_now);
    ASSERT_EQ(left.toAll.size(), 3u);
    EXPECT_EQ(left.toAll[0], stateMessage(THostCode::InviteToStart));
    EXPECT_EQ(left.toAll[1], hostLine("Ben hat das Spiel verlassen."));
    EXPECT_TRUE(left.toAll[2].contains(" hat gewonnen. Siege: ")) << left.toAll[2].constData();
    apply(left);

    for (TSessionClient* client : {a.get(), c.get()})
        while (client->pending() > 0)
            client->next();
    // A connection that never named itself leaves without a word.
    auto silent = connect();
    ASSERT_FALSE(silent->next().isEmpty()) << "welcomed";
    silent->close();
    EXPECT_TRUE(nextIsState(*a, THostCode::InviteToStart)) << "the two left are invited again";
    const QList<QByteArray> all = joined + QList<QByteArray>{hostLine("Cleo ist ausgeschieden."),
                                                             hostLine("Ben hat das Spiel verlassen.")};
    EXPECT_EQ(a->comingAndGoing(), all);
}

// Two of the host's lines in one read are two lines for the player, as they were sent.
TEST(HostLines, TwoLinesOfTheHostInOneReadAreTwoMessages)
{
    THostMessageFramer framer;
    const QByteArray knockedOut = hostLine("Cleo ist ausgeschieden.");
    const QByteArray winner = hostLine("Anna hat gewonnen. Siege: Anna 1");
    EXPECT_EQ(framer.take(knockedOut + winner), (QList<QByteArray>{knockedOut, winner}));
    // A player's line that merely names the host stays one line.
    const QByteArray quoted = "050:Ben: Krachberg: sagt wer?";
    EXPECT_EQ(framer.take(quoted), QList<QByteArray>{quoted});
}
