#include "SessionFixture.h"

#include "protocol/Messages.h"

using namespace krachberg;

// Several messages of one player in one read are handled one after the other, each as it
// would be on its own.
TEST_F(HostTest, AStartAndAChatInOneSendStartTheGameAndRelayTheChat)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1001-050:Anna: hi");
    EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
    EXPECT_TRUE(nextIsState(*b, THostCode::NextMove));
    EXPECT_TRUE(m_session.gameRunning());
    EXPECT_EQ(m_session.spiel().Turn, 1);
    EXPECT_EQ(a->next(), QByteArray("050:Anna: hi"));
    EXPECT_EQ(b->next(), QByteArray("050:Anna: hi"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(HostTest, AGluedMessageThatFailsLeavesTheNextOneBe)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    // The start's slot is no number; the chat after it still goes out, and the nick name
    // answer with a leave glued to it is two messages as well.
    a->send("001-010:x001-050:Anna: hallo");
    EXPECT_EQ(a->next(), QByteArray("050:Anna: hallo"));
    EXPECT_EQ(b->next(), QByteArray("050:Anna: hallo"));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("'x' is not a valid integer value")});
    EXPECT_FALSE(m_session.gameRunning());

    b->send("002-050:Ben: tsch\xFC" "ss002-999:Bye");
    EXPECT_EQ(a->next(), QByteArray("050:Ben: tsch\xFC" "ss"));
    EXPECT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    EXPECT_EQ(m_session.clients().Count, 1);
}

// A header-like text in a chat: the sender's own header with a player code starts a message
// of its own, anything else stays in the text.
TEST_F(HostTest, ChatTextWithAHeaderOfItsOwnSenderIsCutThere)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-050:Anna: so: 002-020:2,1,1 und 001-123:x");
    EXPECT_EQ(a->next(), QByteArray("050:Anna: so: 002-020:2,1,1 und 001-123:x"));
    EXPECT_EQ(b->next(), QByteArray("050:Anna: so: 002-020:2,1,1 und 001-123:x"));
    EXPECT_EQ(m_view.log.filter(QStringLiteral("chat 1: ")).size(), 1);
    // Two chat lines go out; the player side may well take them as one read.
    a->send("001-050:Anna: so: 001-050:Anna: zwei");
    EXPECT_EQ(m_view.log.filter(QStringLiteral("chat 1: ")).size(), 3);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("chat 1: ")).mid(1),
              (QStringList{QStringLiteral("chat 1: Anna: so: "), QStringLiteral("chat 1: Anna: zwei")}));
    EXPECT_EQ(m_session.spiel().LastShot.Player, 0);
}
