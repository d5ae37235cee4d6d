#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

// A distinct state per number n, with the byte 0 where the turn goes.
QByteArray state(int n)
{
    QByteArray state(247, static_cast<char>(100 + n));
    state[240] = 0;
    return state;
}

QByteArray stateMessage(THostCode code, int n)
{
    return hostMessage(code, state(n));
}

using TMessages = QList<QByteArray>;

} // namespace

TEST(HostMessageFramer, StateSplitOverReadsWaitsForItsLastByte)
{
    const QByteArray whole = stateMessage(THostCode::NextMove, 1);
    for (const qsizetype cut : {qsizetype(3), qsizetype(4), qsizetype(100), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        THostMessageFramer framer;
        EXPECT_EQ(framer.take(whole.first(cut)), TMessages());
        EXPECT_TRUE(framer.hasPartial());
        EXPECT_EQ(framer.take(whole.sliced(cut)), TMessages{whole});
        EXPECT_FALSE(framer.hasPartial());
    }

    THostMessageFramer framer;
    EXPECT_EQ(framer.take(whole.first(10)), TMessages());
    EXPECT_EQ(framer.take(whole.sliced(10, 100)), TMessages());
    EXPECT_EQ(framer.take(whole.sliced(110)), TMessages{whole});
}

TEST(HostMessageFramer, MessagesMergedInOneReadComeApart)
{
    const QByteArray first = stateMessage(THostCode::InviteToStart, 1);
    const QByteArray second = stateMessage(THostCode::NextMove, 2);
    THostMessageFramer framer;
    EXPECT_EQ(framer.take(first + second), (TMessages{first, second}));

    EXPECT_EQ(framer.take(second + "050:Ben: hallo"), (TMessages{second, "050:Ben: hallo"}));

    // A state and the beginning of the next: the rest completes it.
    const QByteArray third = stateMessage(THostCode::GameOver, 3);
    EXPECT_EQ(framer.take(first + third.first(50)), TMessages{first});
    EXPECT_EQ(framer.take(third.sliced(50)), TMessages{third});
    EXPECT_FALSE(framer.hasPartial());

    // The next state's first digits behind a whole one wait for the rest of its header.
    for (const qsizetype cut : {qsizetype(1), qsizetype(2)}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(framer.take(first + second.first(cut)), TMessages{first});
        EXPECT_TRUE(framer.hasPartial());
        EXPECT_EQ(framer.take(second.sliced(cut)), TMessages{second});
        EXPECT_FALSE(framer.hasPartial());
    }
}

TEST(HostMessageFramer, AnyOtherMessageRunsToTheEndOfItsReadOrTheNextChatLine)
{
    THostMessageFramer framer;
    EXPECT_EQ(framer.take("050:"), TMessages{"050:"});
    EXPECT_EQ(framer.take("050:Ben: hallo050:Cem: na"), (TMessages{"050:Ben: hallo", "050:Cem: na"}));
    EXPECT_EQ(framer.take("004:Anna"), TMessages{"004:Anna"});
    EXPECT_EQ(framer.take("xyz"), TMessages{"xyz"});
    EXPECT_EQ(framer.take("05"), TMessages{"05"});
    EXPECT_FALSE(framer.hasPartial());
}

// Two players joining at once: the second one's arrival sends the first an invitation that can
// reach it in the same read as its own welcome. The welcome must still read as id,slot.
TEST(HostMessageFramer, WelcomeEndsWhereTheNextMessageBegins)
{
    const QByteArray state = stateMessage(THostCode::InviteToStart, 5);
    struct {
        QByteArray read;
        TMessages messages;
    } cases[] = {
        {"001:1,1", {"001:1,1"}},
        {"999:-1,-1", {"999:-1,-1"}},
        {"001:2,2" + state, {"001:2,2", state}},
        {"999:12,4" + state, {"999:12,4", state}},
        {"001:2,2050:Ben: hallo", {"001:2,2", "050:Ben: hallo"}},
        {"001:" + state, {"001:", state}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read.left(20).toStdString());
        THostMessageFramer framer;
        EXPECT_EQ(framer.take(c.read), c.messages);
        EXPECT_FALSE(framer.hasPartial());
    }
}

// A chat and the next move in one read: the move must not vanish into the chat line, or a
// take-turns game would wait for ever on a player who never saw its turn.
TEST(HostMessageFramer, StateClosingAReadIsAMessageOfItsOwn)
{
    const QByteArray state = stateMessage(THostCode::NextMove, 6);
    THostMessageFramer framer;
    EXPECT_EQ(framer.take("050:hi" + state), (TMessages{"050:hi", state}));
    EXPECT_EQ(framer.take("050:" + state), (TMessages{"050:", state}));
    // Without a whole state at its end the read stays one chat line.
    EXPECT_EQ(framer.take("050:hi" + state.first(200)), TMessages{"050:hi" + state.first(200)});
    EXPECT_FALSE(framer.hasPartial());
}

// A chat followed at once by the next move and whatever the host sent after it: the chat line
// ends where the whole state begins, and everything after it comes apart as usual.
TEST(HostMessageFramer, ChatEndsWhereAWholeStateBegins)
{
    const QByteArray move = stateMessage(THostCode::NextMove, 7);
    const QByteArray over = stateMessage(THostCode::GameOver, 8);
    const QByteArray invite = stateMessage(THostCode::InviteToStart, 9);
    struct {
        const char* name;
        QByteArray read;
        TMessages messages;
    } cases[] = {
        {"chat, move, chat", "050:Ben: hallo" + move + "050:Cem: na", {"050:Ben: hallo", move, "050:Cem: na"}},
        {"chat, two states", "050:Ben: hallo" + over + invite, {"050:Ben: hallo", over, invite}},
        {"chat, move, chat, move", "050:a" + move + "050:b" + over, {"050:a", move, "050:b", over}},
        {"empty chat, move, chat", "050:" + move + "050:x", {"050:", move, "050:x"}},
        {"another code, move", "004:Anna" + move + "050:x", {"004:Anna", move, "050:x"}},
        {"chat quoting a header", "050:Ben: um 10:005:30 Uhr", {"050:Ben: um 10:005:30 Uhr"}},
        {"long chat quoting a header", "050:Ben: 005:" + QByteArray(300, 'x'), {"050:Ben: 005:" + QByteArray(300, 'x')}},
        {"header not followed by a message", "050:Ben: " + move + "Uhr", {"050:Ben: " + move + "Uhr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        THostMessageFramer framer;
        EXPECT_EQ(framer.take(c.read), c.messages);
        EXPECT_FALSE(framer.hasPartial());
    }

    // What follows the state may have come only in part: it waits for the rest of its header,
    // or, as a state, for the rest of its bytes.
    THostMessageFramer framer;
    EXPECT_EQ(framer.take("050:hi" + move + "05"), (TMessages{"050:hi", move}));
    EXPECT_TRUE(framer.hasPartial());
    EXPECT_EQ(framer.take("0:da"), TMessages{"050:da"});
    EXPECT_EQ(framer.take("050:hi" + move + over.first(30)), (TMessages{"050:hi", move}));
    EXPECT_TRUE(framer.hasPartial());
    EXPECT_EQ(framer.take(over.sliced(30)), TMessages{over});
    EXPECT_FALSE(framer.hasPartial());
}

// The host's side of the rule above: every host code before a colon in a chat line gets a
// blank before the colon, and nothing else changes, so no header stands in the line.
TEST(HostMessageFramer, NeutralChatLineLeavesNoHeaderInTheLine)
{
    const struct {
        QByteArray line;
        QByteArray neutral;
    } cases[] = {
        {"Ben: hallo", "Ben: hallo"},
        {"Ben: um 10:30 Uhr", "Ben: um 10:30 Uhr"},
        {"Ben: um 10:005:30", "Ben: um 10:005 :30"},
        {"Ben: 050:Krachberg: x", "Ben: 050 :Krachberg: x"},
        {"001:1,1999:2,2004:x100:y", "001 :1,1999 :2,2004 :x100 :y"},
        {"007:kein Code, 1000:auch 000 :", "007:kein Code, 1000:auch 000 :"},
        {"006:006:", "006 :006 :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(neutralChatLine(c.line), c.neutral);
        THostMessageFramer framer;
        const QByteArray message = "050:" + neutralChatLine(c.line);
        EXPECT_EQ(framer.take(message + "050:x"), (TMessages{message, "050:x"}));
    }
    // A whole state in a chat line stays in the line.
    const QByteArray over = stateMessage(THostCode::GameOver, 3);
    THostMessageFramer framer;
    const QByteArray message = "050:" + neutralChatLine("Ben: " + over + over);
    EXPECT_EQ(framer.take(message), TMessages{message});
}
