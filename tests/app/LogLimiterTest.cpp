#include "app/LogLimiter.h"

#include "host/Limits.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace krachberg;

// A flood of chat: the log takes the rate and says once how many lines it left out; every
// other line is logged, however much chat there is around it.
TEST(LogLimiter, AChatFloodIsLoggedAtTheRateWithOneLineForWhatWasLeftOut)
{
    TLogLimiter log;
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
    EXPECT_LE(chat, LogKindRate.burst + 10 * LogKindRate.perSecond + 1);
    EXPECT_GE(chat, LogKindRate.burst + 10 * LogKindRate.perSecond - 1);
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

TEST(LogLimiter, ChatAtAPersonsPaceIsLoggedWhole)
{
    TLogLimiter log;
    QStringList printed;
    // Ten people, each a line every two seconds, for ten minutes; the host's own lines too.
    for (int i = 0; i < 3000; ++i) {
        printed += log.take(QStringLiteral("chat %1: hallo").arg(i % 10), 200LL * i);
        printed += log.take(QStringLiteral("chat host: Krachberg: Anna hat gewonnen."), 200LL * i);
    }
    EXPECT_EQ(printed.size(), 6000);
    EXPECT_TRUE(printed.filter(QStringLiteral("left out")).isEmpty());
}

// Every kind of line is held to the rate on its own, not only chat: a player who fires at
// itself or joins and leaves as fast as it can floods "shot", "connection" and "disconnect"
// lines. Each flooded kind is cut to its rate and counted in full; a kind at its usual pace
// beside them is logged whole.
TEST(LogLimiter, EveryKindIsHeldToTheRateOnItsOwn)
{
    TLogLimiter log;
    QStringList printed;
    const QStringList flooded{QStringLiteral("shot 4: slot 4, angle 45, speed 100, wind 0: hit"),
                              QStringLiteral("connection 9: slot 2, address 192.0.2.66"),
                              QStringLiteral("disconnect 9"), QStringLiteral("recording to /srv/games/x.krb")};
    const int rounds = 50'000;
    for (int i = 0; i < rounds; ++i) {
        const std::int64_t now = 10'000LL * i / rounds;
        for (const QString& line : flooded)
            printed += log.take(line, now);
        // A game over every second, as a real evening has them.
        if (i % 5000 == 0)
            printed += log.take(QStringLiteral("game over"), now);
    }
    printed += log.take(QStringLiteral("stopped"), 10'000);

    const QRegularExpression note(QStringLiteral("^([a-z ]+): (\\d+) lines left out of the log$"));
    for (const QString& line : flooded) {
        const QString kind = TLogLimiter::kindOf(line);
        SCOPED_TRACE(kind.toStdString());
        const qsizetype logged = printed.count(line);
        EXPECT_LE(logged, LogKindRate.burst + 10 * LogKindRate.perSecond + 1);
        EXPECT_GE(logged, LogKindRate.burst + 10 * LogKindRate.perSecond - 1);
        std::int64_t leftOut = 0;
        for (const QString& p : printed) {
            const QRegularExpressionMatch m = note.match(p);
            if (m.hasMatch() && m.captured(1) == kind)
                leftOut += m.captured(2).toLongLong();
        }
        EXPECT_EQ(leftOut + logged, rounds);
    }
    EXPECT_EQ(printed.count(QStringLiteral("game over")), 10);
    EXPECT_EQ(printed.last(), QStringLiteral("stopped"));
    // The notes are bounded too: at most one per kind before each line logged.
    EXPECT_LE(printed.size(), 2 * 4 * (LogKindRate.burst + 10 * LogKindRate.perSecond + 1) + 20);

    struct TCase {
        const char* line;
        const char* kind;
    };
    for (const TCase& c : {TCase{"chat 3: Anna: hallo", "chat"}, TCase{"chat host: Krachberg: x", "chat"},
                           TCase{"nick name 1: Anna", "nick"}, TCase{"game over", "game"}, TCase{"stopped", "stopped"},
                           TCase{"", ""}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TLogLimiter::kindOf(QString::fromLatin1(c.line)), QString::fromLatin1(c.kind));
    }
}
