#include "SessionFixture.h"

#include "protocol/Messages.h"

#include <vector>

using namespace krachberg;

TEST_F(HostTest, AMessageUnderAnotherClientsIdIsIgnored)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    // Ben's own id is 2. Chat, start and leave under Anna's 001 and a chat under the unassigned
    // 003 must all be dropped; Anna still being connected shows that the Bye did not count as
    // hers.
    b->send("001-050:Anna: I am Ben");
    b->send("001-010:1");
    b->send("001-999:Bye");
    b->send("003-050:nobody");
    EXPECT_TRUE(NothingBeforeChat(*b, {a.get(), b.get()}));
    EXPECT_EQ(m_session.clients().Count, 2);
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_TRUE(a->isConnected());
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(HostTest, AStartOrShotForAnotherSlotIsIgnored)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:2");
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()}));
    EXPECT_FALSE(m_session.gameRunning());

    a->send("001-010:1");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));
    const QByteArray before = state();
    a->send("001-020:2,45,50");
    b->send("002-020:1,45,50");
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()}));
    EXPECT_EQ(state(), before);
}

TEST_F(HostTest, JoiningARunningGameSitsOutUntilTheNextStart)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));

    auto c = connect();
    EXPECT_EQ(c->next(), QByteArray("999:3,3"));
    EXPECT_TRUE(m_session.spiel().Players[3].Active);
    EXPECT_EQ(m_session.spiel().Players[3].Damage, OutDamage);
    c->send("003-002:Cleo");
    c->Prefix = "003-";
    // The newcomer sees the game at once: the running game's state to it alone, before the
    // line that tells everybody it is there.
    const QByteArray seen = c->next();
    EXPECT_EQ(seen, stateMessage(THostCode::NextMove));
    EXPECT_EQ(m_session.spiel().Turn, 1);
    EXPECT_TRUE(NothingBeforeChat(*c, {a.get(), b.get(), c.get()}));
    EXPECT_EQ(m_session.clients().Items[3].NickName, QString("Cleo"));
    EXPECT_EQ(m_view.Clients.last(), QString("127.0.0.1: Cleo"));

    // The next sending to all reaches the newcomer; its gun is out, so the turn skips it.
    a->send("001-020:1,60,75");
    const QByteArray moved = c->next();
    EXPECT_EQ(moved, stateMessage(THostCode::NextMove));
    EXPECT_EQ(a->next(), moved);
    EXPECT_EQ(b->next(), moved);
    EXPECT_EQ(m_session.spiel().Turn, 2);
    b->send("002-020:2,60,75");
    for (TSessionClient* client : {a.get(), b.get(), c.get()})
        EXPECT_TRUE(nextIsState(*client, THostCode::NextMove));
    EXPECT_EQ(m_session.spiel().Turn, 1);

    // A start is taken once the game is over.
    game().Players[1].Damage = 95;
    game().Wind = 0;
    a->send("001-020:1,90,0");
    for (TSessionClient* client : {a.get(), b.get(), c.get()})
        EXPECT_TRUE(nextIsState(*client, THostCode::GameOver));
    c->next();
    c->send("003-010:3");
    EXPECT_TRUE(nextIsState(*c, THostCode::NextMove));
    EXPECT_EQ(m_session.spiel().Players[3].Damage, 0);
    EXPECT_EQ(m_session.spiel().Turn, 3);
}

TEST_F(HostTest, TheEleventhConnectionIsWelcomedWithoutSlotAndClosed)
{
    std::vector<std::unique_ptr<TSessionClient>> players;
    for (int n = 1; n <= 10; ++n) {
        players.push_back(connect());
        ASSERT_EQ(players.back()->next(), "001:" + QByteArray::number(n) + "," + QByteArray::number(n));
    }
    const QByteArray before = state();

    auto eleventh = connect();
    EXPECT_EQ(eleventh->next(), QByteArray("001:-1,-1"));
    EXPECT_TRUE(eleventh->waitClosedByHost());
    EXPECT_EQ(m_session.clients().Count, 10);
    EXPECT_EQ(m_session.clients().LastId, 10);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(m_view.Clients.size(), 10);

    // While a game runs the refusal is a running game's welcome.
    players[0]->send("001-010:1");
    ASSERT_TRUE(nextIsState(*players[0], THostCode::NextMove));
    auto twelfth = connect();
    EXPECT_EQ(twelfth->next(), QByteArray("999:-1,-1"));
    EXPECT_TRUE(twelfth->waitClosedByHost());
    EXPECT_EQ(m_session.clients().Count, 10);
    EXPECT_EQ(m_session.clients().LastId, 10);
    EXPECT_TRUE(m_errors.isEmpty());
}

// A field that is no integer ends the handling of that message: nothing fired, nothing sent,
// the error reported once the handler is done; the next message is handled as usual. A
// header that is no integer makes no message of this connection: dropped without an error.
TEST_F(HostTest, FieldsThatAreNoIntegerStopTheMessageAndNothingElse)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    const struct {
        const char* message;
        const char* error;
    } cases[] = {
        {"abc-050:hi", nullptr},
        {"001-05x:hi", nullptr},
        {"001-010:one", "'one' is not a valid integer value"},
        {"001-020:1,6o,75", "'6o' is not a valid integer value"},
        {"001-020:1,60,", "'' is not a valid integer value"},
        {"001-020:x,60,75", "'x' is not a valid integer value"},
    };
    const QByteArray before = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_errors.clear();
        a->send(c.message);
        // A shot that stops at a comma may go on in the next read: it is handled once that
        // has come.
        EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()}));
        EXPECT_EQ(m_errors, c.error != nullptr ? QStringList{c.error} : QStringList());
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(m_session.gameRunning());
    }
    a->send("001-050:still here");
    EXPECT_EQ(b->next(), QByteArray("050:Anna: still here"));
}

// Angle and speed come as typed; the flight is bounded however absurd they are.
TEST_F(HostTest, AbsurdShotsAreAnsweredAtOnce)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));

    const char* shots[] = {
        "001-020:1,45,100000000",
        "002-020:2,-2147483648,2147483647",
        "001-020:1,100000000,-100000000",
    };
    for (const char* shot : shots) {
        SCOPED_TRACE(shot);
        TSessionClient* shooter = shot[2] == '1' ? a.get() : b.get();
        shooter->send(shot);
        // Within the read that brought the shot, with no time passing.
        ASSERT_GT(shooter->pending(), 0);
        EXPECT_TRUE(nextIsState(*shooter, THostCode::NextMove));
        (shooter == a.get() ? b : a)->next();
    }
    EXPECT_EQ(m_session.spiel().LastShot.Speed, -100000000);
}

TEST_F(HostTest, IdsBeyond999StayThreeDigits)
{
    TSessionTestAccess::clients(m_session).LastId = 998;
    auto a = join("Anna");
    EXPECT_EQ(a->Prefix, QByteArray("999-"));
    ASSERT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    auto b = join("Ben");
    EXPECT_EQ(b->Prefix, QByteArray("001-"));
    ASSERT_TRUE(nextIsState(*a, THostCode::InviteToStart));
    ASSERT_TRUE(nextIsState(*b, THostCode::InviteToStart));

    b->send("001-050:Ben: hallo");
    EXPECT_EQ(a->next(), QByteArray("050:Ben: hallo"));
    EXPECT_EQ(b->next(), QByteArray("050:Ben: hallo"));
    a->send("999-999:Bye");
    EXPECT_TRUE(nextIsState(*b, THostCode::WaitForPlayers));
    auto c = join("Cleo");
    EXPECT_EQ(c->Prefix, QByteArray("002-"));
    EXPECT_EQ(m_session.clients().LastId, 999);
}
