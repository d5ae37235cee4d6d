// The host's limits as the network carries them: many reads of one connection add up.
#include "HostFixture.h"

#include "host/Limits.h"
#include "protocol/Messages.h"
#include "tests/support/Wait.h"

using namespace krachberg;

// A player that streams bytes without any header is closed once the host has read the
// allowance, however the reads fall, and counts as a leave.
TEST_F(HostAdapterTest, AHeaderlessStreamClosesItsConnection)
{
    std::unique_ptr<TTestClient> a, b;
    joinTwo(a, b);
    b->send(QByteArray(16 * MaxNonMessageBytes, 'z'));
    EXPECT_TRUE(b->waitClosedByHost());
    EXPECT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    EXPECT_EQ(m_host.clients().Count, 1);
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("connection 2: more than %1 bytes that are no messages, closed")
                                        .arg(MaxNonMessageBytes)));
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

// Ten thousand chat lines in one send arrive in several reads; a burst of them goes out, the
// rest is dropped, and the others' chat goes on.
TEST_F(HostAdapterTest, AChatFloodInManyReadsPassesOneBurst)
{
    std::unique_ptr<TTestClient> a, b;
    joinTwo(a, b);
    QByteArray flood;
    for (int k = 0; k < 10'000; ++k)
        flood += "002-050:Ben: flood " + QByteArray::number(k);
    ASSERT_GT(flood.size(), 2 * krachberg::TServerSocket::ReadBufferCap);
    b->send(flood);
    // Until the host has read it all, then Anna's line.
    EXPECT_TRUE(waitUntil([&] { return m_view.log.filter(QStringLiteral("refused 2: chat over")).size() == 1; },
                          TTestClient::WaitMs));
    a->send("001-050:Anna: und nun?");
    // Chat lines that arrive together are one message to the test's client.
    QByteArray seen;
    for (int n = 0; n < 100 && !seen.endsWith("050:Anna: und nun?"); ++n) {
        const QByteArray m = a->next();
        ASSERT_FALSE(m.isEmpty());
        seen += m;
    }
    const qsizetype relayed = seen.count("050:Ben: flood ");
    EXPECT_GE(relayed, ChatRate.burst);
    EXPECT_LE(relayed, ChatRate.burst + 2);
    QByteArray expected;
    for (qsizetype k = 0; k < relayed; ++k)
        expected += "050:Ben: flood " + QByteArray::number(k);
    EXPECT_EQ(seen, expected + "050:Anna: und nun?");
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}
