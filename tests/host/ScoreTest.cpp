/*
 * Checks the chat line that tells who won and how many wins each nick name has, first through a
 * whole session with two clients and then on TScore alone. In the session tests a gun destroys
 * itself to end the game, and each client's messages are taken in the order they were sent, the
 * game-over state before the line. The table tests leave out the session: they set the guns'
 * damage by hand, call gameOver() once per game on one TScore and compare the line of the last
 * game.
 */
#include "SessionFixture.h"

#include "host/Score.h"
#include "protocol/Messages.h"

using namespace krachberg;

namespace {

// The shooter's gun has 95 damage and fires straight up at no speed without wind: the shell
// comes down on it and destroys it.
void destroyOwnGun(krachberg::TSession& session, TSessionClient& client, int slot)
{
    TSessionTestAccess::spiel(session).Players[slot].Damage = 95;
    TSessionTestAccess::spiel(session).Wind = 0;
    // For Anna in slot 1 this sends "001-020:1,90,0". The client must have joined, as join() is
    // what sets Prefix.
    client.send(client.Prefix + "020:" + QByteArray::number(slot) + ",90,0");
}

} // namespace

TEST_F(HostTest, EachGameOverNamesTheWinnerAndTheWinsSoFar)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);

    a->send("001-010:1");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));
    destroyOwnGun(m_session, *a, 1);
    ASSERT_TRUE(nextIsState(*a, THostCode::GameOver));
    ASSERT_TRUE(nextIsState(*b, THostCode::GameOver));
    // Ben stands first though Anna joined first, since one win goes before none. The line that
    // Anna is out is set aside by apply(), so next() does not return it here.
    const QByteArray first = hostLine("Ben hat gewonnen. Siege: Ben 1, Anna 0");
    EXPECT_EQ(a->next(), first);
    EXPECT_EQ(b->next(), first);

    b->send("002-010:2");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));
    destroyOwnGun(m_session, *b, 2);
    ASSERT_TRUE(nextIsState(*a, THostCode::GameOver));
    ASSERT_TRUE(nextIsState(*b, THostCode::GameOver));
    // Equal wins stand in the order the names first played.
    const QByteArray second = hostLine("Anna hat gewonnen. Siege: Anna 1, Ben 1");
    EXPECT_EQ(a->next(), second);
    EXPECT_EQ(b->next(), second);

    // The log has the same lines.
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("chat host: Krachberg: Ben hat gewonnen. Siege: Ben 1, Anna 0")));
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("chat host: Krachberg: Anna hat gewonnen. Siege: Anna 1, Ben 1")));
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()}));
    EXPECT_TRUE(m_errors.isEmpty());
}

// When firing together, every shot still under way after the end repeats the game over; the
// game counts once. With no gun left standing nobody wins.
TEST_F(HostTest, AFireTogetherGameCountsOnceAndMayLeaveNobody)
{
    game().GameMode = TGameMode::FireTogether;
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:0");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));

    // Ben's gun is out already when Anna destroys hers, so no gun is left.
    game().Players[2].Damage = OutDamage;
    destroyOwnGun(m_session, *a, 1);
    ASSERT_TRUE(nextIsState(*a, THostCode::GameOver));
    ASSERT_TRUE(nextIsState(*b, THostCode::GameOver));
    // German in Windows-1252 on the wire.
    const QByteArray nobody = hostLine("Niemand ist \xfc" "brig geblieben. Siege: Anna 0, Ben 0");
    EXPECT_EQ(a->next(), nobody);
    EXPECT_EQ(b->next(), nobody);

    b->send("002-020:2,45,50");
    EXPECT_TRUE(nextIsState(*a, THostCode::GameOver));
    EXPECT_TRUE(nextIsState(*b, THostCode::GameOver));
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()})) << "a late shot names nobody again";
    EXPECT_EQ(m_view.log.filter(QStringLiteral(" Siege: ")).size(), 1);
}

namespace {

struct TScoreCase {
    // googletest makes this the end of the test's name, so it must be unique here and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::pair<QString, int>> clients; // nick name and slot, in registry order
    std::vector<int> winners;                      // slot of each game's winner, -1 for none
    QString lastLine;
};

class ScoreTable : public ::testing::TestWithParam<TScoreCase> {};

} // namespace

TEST_P(ScoreTable, KeepsTheWinsOfEveryNickName)
{
    const TScoreCase& c = GetParam();
    TCLients clients;
    TSpiel spiel;
    for (const auto& [nick, slot] : c.clients) {
        clients.Add(QString(), nick, 0, slot);
        spiel.Players[slot].Active = true;
    }
    TScore score;
    QString line;
    for (int winner : c.winners) {
        // Damage is set anew for each game, so a gun that was out stands again. With winners 3, 2,
        // 3 Cem has 40 in the first and third game and Ben in the second, which gives Cem 2, Ben
        // 1, Anna 0. A winner of -1 matches no slot, so all guns get 100.
        for (const auto& [nick, slot] : c.clients)
            spiel.Players[slot].Damage = slot == winner ? 40 : 100;
        line = score.gameOver(spiel, clients);
    }
    EXPECT_EQ(line, c.lastLine);
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
}

// The two Annas win one game each and share one count of 2. In "Spieler 4 1" the 4 is the slot
// that stands in for the empty nick name and the 1 is its wins.
INSTANTIATE_TEST_SUITE_P(
    Score, ScoreTable,
    ::testing::Values(
        TScoreCase{"MostWinsFirst", {{"Anna", 1}, {"Ben", 2}, {"Cem", 3}}, {3, 2, 3},
                   "Cem hat gewonnen. Siege: Cem 2, Ben 1, Anna 0"},
        TScoreCase{"TheSameNickOnTwoConnectionsIsOneName", {{"Anna", 1}, {"Anna", 2}}, {1, 2},
                   "Anna hat gewonnen. Siege: Anna 2"},
        TScoreCase{"NobodyLeft", {{"Anna", 1}, {"Ben", 2}}, {-1},
                   "Niemand ist übrig geblieben. Siege: Anna 0, Ben 0"},
        TScoreCase{"AWinnerWithoutNickNameIsNamedByItsSlot", {{"", 4}, {"Ben", 2}}, {4},
                   "Spieler 4 hat gewonnen. Siege: Spieler 4 1, Ben 0"},
        TScoreCase{"ALineBreakInANickNameStaysOneLine", {{"An\nna", 1}, {"Ben", 2}}, {1},
                   "An na hat gewonnen. Siege: An na 1, Ben 0"}),
    [](const ::testing::TestParamInfo<TScoreCase>& info) { return std::string(info.param.name); });
