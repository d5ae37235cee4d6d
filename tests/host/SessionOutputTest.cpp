// The shape of what the session returns, as its owner and a record of the game read it.
#include "SessionFixture.h"

#include "protocol/Messages.h"

#include <algorithm>

using namespace krachberg;

namespace {

qsizetype sendsOf(const TSessionOutput& output, const QByteArray& message)
{
    return std::count_if(output.sends.begin(), output.sends.end(),
                         [&](const TSend& send) { return send.bytes == message; });
}

} // namespace

// A message to all goes once to each registered client and is listed once among the messages
// to all; a message to one client is not.
TEST_F(HostTest, MessagesToAllAreListedOnceBesideTheirSends)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    auto c = connect();
    const TConnectionId cleo = c->connection();

    const TSessionOutput started = m_session.bytesRead(a->connection(), "001-010:1", m_now);
    const QByteArray next = stateMessage(THostCode::NextMove);
    ASSERT_EQ(started.toAll, std::vector<QByteArray>{next});
    ASSERT_EQ(started.sends.size(), 3u);
    EXPECT_EQ(sendsOf(started, next), 3);
    EXPECT_EQ(started.sends[2].connection, cleo) << "in registry order";
    EXPECT_EQ(started.neueLandschaftEnabled, false);
    EXPECT_EQ(started.clients, std::nullopt) << "the list did not change";
    EXPECT_EQ(started.nextWakeMs, m_session.nextWake());
    apply(started);

    // Cleo's late answer changes nothing of the game: she alone gets its state, and
    // everybody is told that she is there.
    const TSessionOutput answered = m_session.bytesRead(cleo, "003-002:Cleo", m_now);
    const QByteArray joined = hostLine("Cleo ist dabei.");
    EXPECT_EQ(answered.toAll, std::vector<QByteArray>{joined});
    EXPECT_EQ(sendsOf(answered, joined), 3);
    // The next move to her alone, the line to all, and her rejoin token to her alone.
    ASSERT_EQ(answered.sends.size(), 5u);
    EXPECT_EQ(answered.sends[0].connection, cleo);
    EXPECT_EQ(answered.sends[0].bytes, next) << "not listed as one to all";
    ASSERT_TRUE(answered.clients);
    EXPECT_EQ(answered.clients->last(), QStringLiteral("127.0.0.1: Cleo"));
    EXPECT_EQ(answered.slotFree, true);
    EXPECT_EQ(answered.nextWakeMs, std::nullopt) << "every welcome is answered, no clock runs";
    apply(answered);

    // A bye: the leaver's connection is closed, the rest are told; nothing goes to the leaver.
    const TSessionOutput left = m_session.bytesRead(cleo, "003-999:Bye", m_now);
    EXPECT_EQ(left.closes, std::vector<TConnectionId>{cleo});
    EXPECT_TRUE(std::none_of(left.sends.begin(), left.sends.end(),
                             [&](const TSend& send) { return send.connection == cleo; }));
    ASSERT_EQ(left.toAll.size(), 2u);
    EXPECT_EQ(left.toAll[1], hostLine("Cleo hat das Spiel verlassen.")) << "after the state";
    EXPECT_EQ(left.sends.size(), 4u);
    apply(left);

    // A connection that ends by itself is not closed again.
    const TSessionOutput ended = m_session.connectionClosed(b->connection(), m_now);
    EXPECT_TRUE(ended.closes.empty());
    EXPECT_TRUE(ended.logLines.contains(QStringLiteral("disconnect 2")));
}

// A record of the game begins with the start's state and ends after the line on the winner;
// a leave that ends a game marks its end too, and nothing between games is marked.
TEST_F(HostTest, GameMarksFrameWhatARecordOfTheGameKeeps)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    using TMark = TSessionOutput::TGameMark;
    auto marks = [](const TSessionOutput& out) {
        std::vector<std::pair<std::size_t, bool>> m;
        for (const TMark& mark : out.gameMarks)
            m.emplace_back(mark.at, mark.start);
        return m;
    };

    const TSessionOutput chat = m_session.bytesRead(a->connection(), "001-050:Anna: los", m_now);
    EXPECT_TRUE(chat.gameMarks.empty());
    apply(chat);

    const TSessionOutput started = m_session.bytesRead(a->connection(), "001-010:1", m_now);
    EXPECT_EQ(marks(started), (std::vector<std::pair<std::size_t, bool>>{{0, true}}));
    apply(started);

    // A shell fired straight up at no speed without wind comes down on its own gun.
    game().Players[1].Damage = 95;
    game().Wind = 0;
    const TSessionOutput over = m_session.bytesRead(a->connection(), "001-020:1,90,0", m_now);
    ASSERT_EQ(over.toAll.size(), 3u);
    EXPECT_EQ(over.toAll[0], stateMessage(THostCode::GameOver));
    EXPECT_EQ(over.toAll[1], hostLine("Anna ist ausgeschieden."));
    EXPECT_TRUE(over.toAll[2].startsWith("050:Krachberg: Ben hat gewonnen."));
    EXPECT_EQ(marks(over), (std::vector<std::pair<std::size_t, bool>>{{3, false}}));
    apply(over);

    // A chat line and a start in one read: the game begins with the start.
    const TSessionOutput again = m_session.bytesRead(b->connection(), "002-050:Ben: noch eins002-010:2", m_now);
    EXPECT_EQ(marks(again), (std::vector<std::pair<std::size_t, bool>>{{1, true}}));
    apply(again);
    // Ben leaves: Anna is left alone, and the game ends once she is told that he left.
    const TSessionOutput left = m_session.bytesRead(b->connection(), "002-999:Bye", m_now);
    EXPECT_EQ(left.toAll, std::vector<QByteArray>{hostLine("Ben hat das Spiel verlassen.")});
    EXPECT_EQ(marks(left), (std::vector<std::pair<std::size_t, bool>>{{1, false}}));
}
