#include "app/ChatLog.h"

#include "host/Limits.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace krachberg;

// A flood of chat: the log takes the rate and says once how many lines it left out; every
// other line is logged, however much chat there is around it.
TEST(ChatLog, AFloodIsLoggedAtTheRateWithOneLineForWhatWasLeftOut)
{
    TChatLog log;
    QStringList printed;
    const int flood = 100'000;
    // A flood of 100 000 lines in ten seconds, with a shot every thousandth line.
    for (int i = 0; i < flood; ++i) {
        const std::int64_t now = 10'000LL * i / flood;
        printed += log.take(QStringLiteral("chat 3: Evil: %1").arg(i), now);
        if (i % 1000 == 999)
            printed += log.take(QStringLiteral("shot 1: slot 1"), now);
    }
    const qsizetype chat = printed.filter(QRegularExpression(QStringLiteral("^chat \\d"))).size();
    EXPECT_LE(chat, ChatLogRate.burst + 10 * ChatLogRate.perSecond + 1);
    EXPECT_GE(chat, ChatLogRate.burst + 10 * ChatLogRate.perSecond - 1);
    EXPECT_EQ(printed.filter(QStringLiteral("shot 1")).size(), 100);

    // What was left out is counted in full, each line once, just before a line that is logged.
    qint64 leftOut = 0;
    const QRegularExpression count(QStringLiteral("^chat: (\\d+) lines left out of the log$"));
    for (qsizetype k = 0; k < printed.size(); ++k) {
        const QRegularExpressionMatch m = count.match(printed[k]);
        if (!m.hasMatch())
            continue;
        leftOut += m.captured(1).toLongLong();
        ASSERT_LT(k + 1, printed.size());
        EXPECT_FALSE(count.match(printed[k + 1]).hasMatch());
    }
    const QStringList after = log.take(QStringLiteral("disconnect 3"), 10'000);
    for (const QString& line : after) {
        const QRegularExpressionMatch m = count.match(line);
        if (m.hasMatch())
            leftOut += m.captured(1).toLongLong();
    }
    EXPECT_EQ(after.last(), QStringLiteral("disconnect 3"));
    EXPECT_EQ(leftOut + chat, flood);
}

TEST(ChatLog, ChatAtAPersonsPaceIsLoggedWhole)
{
    TChatLog log;
    QStringList printed;
    // Ten people, each a line every two seconds, for ten minutes; the host's own lines too.
    for (int i = 0; i < 3000; ++i) {
        printed += log.take(QStringLiteral("chat %1: hallo").arg(i % 10), 200LL * i);
        printed += log.take(QStringLiteral("chat host: Krachberg: Anna hat gewonnen."), 200LL * i);
    }
    EXPECT_EQ(printed.size(), 6000);
    EXPECT_TRUE(printed.filter(QStringLiteral("left out")).isEmpty());
}
