#include "SessionFixture.h"

#include "protocol/Messages.h"

#include <algorithm>
#include <vector>

using namespace krachberg;

namespace {

// More than the host's limit, so that a late close shows.
constexpr int ClosedWithinMs = WelcomeAnswerMs + 10000;

} // namespace

// Ten connections that take their welcome and never answer would hold every slot; the host
// closes each one once its time to answer is over, and the slots are free again.
TEST_F(HostTest, TenSilentConnectionsAreClosedAndTheirSlotsFreed)
{
    const TSessionTime started = m_now;
    std::vector<std::unique_ptr<TSessionClient>> silent;
    for (int n = 1; n <= ClientCapacity; ++n) {
        silent.push_back(connect());
        EXPECT_EQ(silent.back()->next(), QByteArray("001:") + QByteArray::number(n) + ',' + QByteArray::number(n));
    }
    auto refused = connect();
    EXPECT_EQ(refused->next(), QByteArray("001:-1,-1")) << "all ten slots are held";

    const auto allClosed = [&] {
        return std::all_of(silent.begin(), silent.end(), [](const auto& c) { return !c->isConnected(); });
    };
    // Not a millisecond early, and all at the deadline.
    passTime(WelcomeAnswerMs - 1);
    EXPECT_TRUE(std::none_of(silent.begin(), silent.end(), [](const auto& c) { return c->closedByHost(); }));
    ASSERT_TRUE(passTimeUntil(allClosed, ClosedWithinMs));
    EXPECT_EQ(m_now - started, WelcomeAnswerMs);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](const auto& c) { return c->closedByHost(); }));
    EXPECT_EQ(m_session.clients().Count, 0);
    for (int n = 1; n <= ClientCapacity; ++n)
        EXPECT_TRUE(m_view.log.contains(
            QStringLiteral("connection %1: no answer to the welcome within 10 s, closed").arg(n)));

    auto late = join("Lena");
    EXPECT_TRUE(nextIsState(*late, THostCode::WaitForPlayers));
    ASSERT_EQ(m_session.clients().Count, 1);
    const std::int32_t slot = m_session.clients().Items[1].PlayerNo;
    EXPECT_GE(slot, 1);
    EXPECT_LE(slot, ClientCapacity);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

// A player who answered stays, however long it then says nothing; one who did not is handled
// as a leave, which the others hear of.
TEST_F(HostTest, OnlyTheConnectionThatDidNotAnswerIsDropped)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    auto silent = connect();
    EXPECT_EQ(silent->next(), QByteArray("001:3,3"));
    ASSERT_TRUE(passTimeUntil([&] { return !silent->isConnected(); }, ClosedWithinMs));
    EXPECT_TRUE(nextIsState(*a, THostCode::InviteToStart));
    EXPECT_TRUE(nextIsState(*b, THostCode::InviteToStart));
    EXPECT_EQ(m_session.clients().Count, 2);
    EXPECT_FALSE(m_session.spiel().Players[3].Active);
    EXPECT_TRUE(a->isConnected());
    EXPECT_TRUE(b->isConnected());
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("leave 3: slot 3")));
}

// Each connection has its own ten seconds from its connect on: an answer in the last
// millisecond keeps it for good, and one that came later is closed at its own deadline.
TEST_F(HostTest, EachConnectionHasItsOwnTimeToAnswer)
{
    auto early = connect();
    EXPECT_EQ(early->next(), QByteArray("001:1,1"));
    passTime(WelcomeAnswerMs / 2);
    auto later = connect();
    EXPECT_EQ(later->next(), QByteArray("001:2,2"));
    passTime(WelcomeAnswerMs / 2 - 1);
    early->Prefix = "001-";
    early->send("001-001:Anna");
    EXPECT_TRUE(nextIsState(*early, THostCode::InviteToStart)) << "the silent one counts until it is dropped";

    const TSessionTime connectedLater = m_now - (WelcomeAnswerMs / 2 - 1);
    ASSERT_TRUE(passTimeUntil([&] { return later->closedByHost(); }, WelcomeAnswerMs));
    EXPECT_EQ(m_now - connectedLater, WelcomeAnswerMs);
    EXPECT_TRUE(nextIsState(*early, THostCode::WaitForPlayers));
    EXPECT_EQ(m_session.nextWake(), std::nullopt) << "nothing waits for the time any more";
    passTime(10 * WelcomeAnswerMs);
    EXPECT_TRUE(early->isConnected());
    EXPECT_EQ(m_session.clients().Count, 1);
}
