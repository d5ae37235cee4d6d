#include "protocol/Messages.h"

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

// A distinct state per number n, with the byte 0 where the turn goes.
QByteArray State(int n)
{
    QByteArray state(247, static_cast<char>(100 + n));
    state[240] = 0;
    return state;
}

QByteArray StateMessage(int code, int n)
{
    return HostMessage(code, State(n));
}

using TMessages = QList<QByteArray>;

} // namespace

TEST(HostMessageFramer, StateSplitOverReadsWaitsForItsLastByte)
{
    const QByteArray whole = StateMessage(HostCode::NextMove, 1);
    for (const qsizetype cut : {qsizetype(3), qsizetype(4), qsizetype(100), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        THostMessageFramer framer;
        EXPECT_EQ(framer.Take(whole.first(cut)), TMessages());
        EXPECT_TRUE(framer.HasPartial());
        EXPECT_EQ(framer.Take(whole.sliced(cut)), TMessages{whole});
        EXPECT_FALSE(framer.HasPartial());
    }

    THostMessageFramer framer;
    EXPECT_EQ(framer.Take(whole.first(10)), TMessages());
    EXPECT_EQ(framer.Take(whole.sliced(10, 100)), TMessages());
    EXPECT_EQ(framer.Take(whole.sliced(110)), TMessages{whole});
}

TEST(HostMessageFramer, MessagesMergedInOneReadComeApart)
{
    const QByteArray first = StateMessage(HostCode::InviteToStart, 1);
    const QByteArray second = StateMessage(HostCode::NextMove, 2);
    THostMessageFramer framer;
    EXPECT_EQ(framer.Take(first + second), (TMessages{first, second}));

    EXPECT_EQ(framer.Take(second + "050:Ben: hallo"), (TMessages{second, "050:Ben: hallo"}));

    // A state and the beginning of the next: the rest completes it.
    const QByteArray third = StateMessage(HostCode::GameOver, 3);
    EXPECT_EQ(framer.Take(first + third.first(50)), TMessages{first});
    EXPECT_EQ(framer.Take(third.sliced(50)), TMessages{third});
    EXPECT_FALSE(framer.HasPartial());
}

TEST(HostMessageFramer, AnyOtherMessageRunsToTheEndOfItsRead)
{
    const QByteArray state = StateMessage(HostCode::NewLandscape, 4);
    THostMessageFramer framer;
    EXPECT_EQ(framer.Take("001:1,1"), TMessages{"001:1,1"});
    EXPECT_EQ(framer.Take("050:"), TMessages{"050:"});
    // A chat cannot tell where it ends: what follows it in the same read is its text.
    EXPECT_EQ(framer.Take("050:hi" + state), TMessages{"050:hi" + state});
    EXPECT_EQ(framer.Take("xyz"), TMessages{"xyz"});
    EXPECT_FALSE(framer.HasPartial());
}
