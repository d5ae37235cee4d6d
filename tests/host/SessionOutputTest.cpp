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
    const QByteArray next = stateMessage(HostCode::NextMove);
    ASSERT_EQ(started.toAll, std::vector<QByteArray>{next});
    ASSERT_EQ(started.sends.size(), 3u);
    EXPECT_EQ(sendsOf(started, next), 3);
    EXPECT_EQ(started.sends[2].connection, cleo) << "in registry order";
    EXPECT_EQ(started.neueLandschaftEnabled, false);
    EXPECT_EQ(started.clients, std::nullopt) << "the list did not change";
    EXPECT_EQ(started.nextWakeMs, m_session.nextWake());
    apply(started);

    // Cleo's late answer goes to her alone, and nobody else hears of it.
    const TSessionOutput answered = m_session.bytesRead(cleo, "003-002:Cleo", m_now);
    EXPECT_TRUE(answered.sends.empty());
    EXPECT_TRUE(answered.toAll.empty());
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
    EXPECT_EQ(left.toAll.size(), 1u);
    EXPECT_EQ(left.sends.size(), 2u);
    apply(left);

    // A connection that ends by itself is not closed again.
    const TSessionOutput ended = m_session.connectionClosed(b->connection(), m_now);
    EXPECT_TRUE(ended.closes.empty());
    EXPECT_TRUE(ended.logLines.contains(QStringLiteral("disconnect 2")));
}
