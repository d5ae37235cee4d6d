#include "host/Guard.h"

#include <gtest/gtest.h>

using namespace krachberg;

TEST(ConnectionGuard, BytesThatAreNoMessagesAddUpToTheAllowance)
{
    TConnectionGuard guard;
    // Pieces of chat lines that came in two reads, over a long evening, up to the allowance.
    for (std::int64_t sent = 0; sent + 500 <= MaxNonMessageBytes; sent += 500)
        ASSERT_FALSE(guard.notAMessage(500));
    EXPECT_FALSE(guard.notAMessage(MaxNonMessageBytes % 500));
    EXPECT_TRUE(guard.notAMessage(1));
}

TEST(ConnectionGuard, OnlySkipsInARowWithoutAShotMakeAPlayerIdle)
{
    TConnectionGuard guard;
    for (int k = 1; k < IdleSkipsInARow; ++k)
        EXPECT_FALSE(guard.skipped());
    guard.fired();
    for (int k = 1; k < IdleSkipsInARow; ++k)
        EXPECT_FALSE(guard.skipped());
    EXPECT_TRUE(guard.skipped());
    // Still no shot at the next game: the first skip takes it out again.
    EXPECT_TRUE(guard.skipped());
    guard.fired();
    EXPECT_FALSE(guard.skipped());
}

TEST(ConnectionGuard, OneShotAStateAndEachRefusalLoggedOnce)
{
    TConnectionGuard guard;
    EXPECT_FALSE(guard.mayFire());
    guard.stateSent();
    guard.stateSent();
    // Not in the read that was handled when the state went out.
    EXPECT_FALSE(guard.mayFire());
    guard.readBegins();
    EXPECT_TRUE(guard.mayFire());
    guard.fired();
    guard.readBegins();
    EXPECT_FALSE(guard.mayFire());
    // A state that went out before the shot of the same read was fired counts for the next.
    guard.stateSent();
    guard.readBegins();
    guard.stateSent();
    guard.fired();
    guard.readBegins();
    EXPECT_TRUE(guard.mayFire());

    EXPECT_TRUE(guard.firstOf(TRefusal::ChatOverRate));
    EXPECT_FALSE(guard.firstOf(TRefusal::ChatOverRate));
    EXPECT_TRUE(guard.firstOf(TRefusal::StartDuringGame));
    EXPECT_TRUE(TConnectionGuard().firstOf(TRefusal::ChatOverRate));
    for (int k = 0; k < RefusalKinds; ++k)
        EXPECT_FALSE(refusalText(static_cast<TRefusal>(k)).isEmpty()) << k;
}
