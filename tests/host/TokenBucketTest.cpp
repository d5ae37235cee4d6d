#include "host/TokenBucket.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace krachberg;

namespace {

constexpr TRate FiveABurstOfTen{5, 10};

// How many of count messages, sent evenly from fromMs over spanMs, each verdict took.
struct TTally {
    int passed = 0;
    int dropped = 0;
    int closedAt = -1; // the index of the first Close, -1 when none
};

TTally send(TTokenBucket& bucket, std::int64_t fromMs, std::int64_t spanMs, int count)
{
    TTally tally;
    for (int i = 0; i < count; ++i) {
        switch (bucket.take(fromMs + spanMs * i / count)) {
        case TRateVerdict::Pass:
            ++tally.passed;
            break;
        case TRateVerdict::Drop:
            ++tally.dropped;
            break;
        case TRateVerdict::Close:
            if (tally.closedAt < 0)
                tally.closedAt = i;
            break;
        }
    }
    return tally;
}

} // namespace

TEST(TokenBucket, ABurstPassesThenTheRateHolds)
{
    TTokenBucket bucket(FiveABurstOfTen);
    // Ten at once, the eleventh is dropped.
    EXPECT_EQ(send(bucket, 1000, 0, 11).passed, 10);
    // A token comes every 200 ms: not before.
    EXPECT_EQ(bucket.take(1199), TRateVerdict::Drop);
    EXPECT_EQ(bucket.take(1200), TRateVerdict::Pass);
    EXPECT_EQ(bucket.take(1200), TRateVerdict::Drop);
    // Left alone for long, the bucket is full again, not fuller.
    EXPECT_EQ(bucket.milliTokens(1'000'000'000), 10'000);
    EXPECT_EQ(send(bucket, 1'000'000'000, 0, 12).passed, 10);
}

TEST(TokenBucket, ASenderAtTheRateLosesNothing)
{
    TTokenBucket bucket(FiveABurstOfTen);
    // Five a second for a minute, and a burst of ten on top at the end.
    const TTally even = send(bucket, 0, 60'000, 300);
    EXPECT_EQ(even.passed, 300);
    EXPECT_EQ(even.closedAt, -1);
    EXPECT_EQ(send(bucket, 60'000, 0, 10).passed, 10);
}

TEST(TokenBucket, TimeThatGoesBackRefillsNothing)
{
    TTokenBucket bucket(FiveABurstOfTen);
    EXPECT_EQ(send(bucket, 5000, 0, 10).passed, 10);
    EXPECT_EQ(bucket.take(4000), TRateVerdict::Drop);
    EXPECT_EQ(bucket.take(5199), TRateVerdict::Drop);
    EXPECT_EQ(bucket.take(5200), TRateVerdict::Pass);
}

// Far over is more than FarOverRateFactor times the rate in a second; only
// FarOverSecondsToClose such seconds in a row close the connection.
TEST(TokenBucket, OnlyASenderFarOverForSecondsInARowIsClosed)
{
    const int farOver = FiveABurstOfTen.perSecond * FarOverRateFactor;
    {
        SCOPED_TRACE("just at far over, for a minute: dropped, never closed");
        TTokenBucket bucket(FiveABurstOfTen);
        const TTally t = send(bucket, 0, 60'000, 60 * farOver);
        EXPECT_EQ(t.closedAt, -1);
        EXPECT_GT(t.dropped, 0);
        EXPECT_LE(t.passed, 10 + 60 * 5 + 1);
    }
    {
        SCOPED_TRACE("one more than far over each second: closed in the last of the seconds");
        TTokenBucket bucket(FiveABurstOfTen);
        const int perSecond = farOver + 1;
        const TTally t = send(bucket, 0, 10'000, 10 * perSecond);
        ASSERT_GE(t.closedAt, 0);
        EXPECT_GE(t.closedAt, (FarOverSecondsToClose - 1) * perSecond);
        EXPECT_LT(t.closedAt, FarOverSecondsToClose * perSecond);
    }
    {
        SCOPED_TRACE("a flood of seconds with a quiet second in between: never closed");
        TTokenBucket bucket(FiveABurstOfTen);
        bool closed = false;
        for (int round = 0; round < 10; ++round) {
            const std::int64_t from = round * 1000LL * FarOverSecondsToClose;
            // FarOverSecondsToClose - 1 seconds of flood, then a second without a message.
            const TTally t = send(bucket, from, 1000LL * (FarOverSecondsToClose - 1),
                                  1000 * (FarOverSecondsToClose - 1));
            closed = closed || t.closedAt >= 0;
        }
        EXPECT_FALSE(closed);
    }
    {
        SCOPED_TRACE("a flood of thousands a second: closed within the seconds, dropped until then");
        TTokenBucket bucket(FiveABurstOfTen);
        const TTally t = send(bucket, 0, 10'000, 100'000);
        ASSERT_GE(t.closedAt, 0);
        EXPECT_LT(t.closedAt, 10'000 * FarOverSecondsToClose);
        EXPECT_LE(t.passed, 10 + 5 * FarOverSecondsToClose + 1);
    }
}
