#include "tests/support/PlayerWindowFixture.h"
#include "tests/netfault/NetFaultTest.h"

#include "client/PlayerSession.h"
#include "client/LabeledEdit.h"

#include <QElapsedTimer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

namespace krachberg::netfault {
namespace {

// What the window was doing when its host vanished.
struct TLostHostCase {
    const char* name;
    // Its player has the turn and fires: the shot is never acknowledged.
    bool firesMeanwhile;
};

void PrintTo(const TLostHostCase& c, std::ostream* out)
{
    *out << c.name;
}

// A player window in a game of three, inside a network namespace of the test's own; its
// host (the test, on a loopback server) vanishes without a word, as if its machine lost
// power. The window must find out by itself and say so.
class LostHost : public test::PlayerWindowTest, public testing::WithParamInterface<TLostHostCase> {
protected:
    void SetUp() override
    {
        QString why;
        m_ns = enterFilteredNamespace(&why);
        if (!m_ns)
            GTEST_SKIP() << why.toStdString();
        test::PlayerWindowTest::SetUp();
    }

    void TearDown() override
    {
        if (m_ns)
            test::PlayerWindowTest::TearDown();
        m_ns.reset();
    }

    std::unique_ptr<TNetNamespace> m_ns;
};

TEST_P(LostHost, ThePlayerWindowShowsItWithinFortySeconds)
{
    const bool fires = GetParam().firesMeanwhile;
    welcome(1, 1);
    TSpiel game = test::hostGame(3, fires ? 1 : 2);
    deliver(stateMessage(THostCode::NextMove, game));
    ASSERT_EQ(aimingVisible(), fires);

    QString why;
    ASSERT_TRUE(dropPort(*m_ns, m_server.serverPort(), &why)) << why.toStdString();
    QElapsedTimer sinceVanished;
    sinceVanished.start();
    if (fires) {
        m_form->E_Winkel->setText(QStringLiteral("60"));
        m_form->E_Speed->setText(QStringLiteral("75"));
        m_form->B_Feuern->click();
        ASSERT_TRUE(aimingHidden());
    }

    const bool told = waitUntil([&] { return statusText() == QString::fromUtf8(HostLostNotice); }, VanishedPeerFoundMs);
    const qint64 foundMs = sinceVanished.elapsed();
    ASSERT_TRUE(told) << "the status still says \"" << statusText().toStdString() << "\" after " << foundMs << " ms";
    reportDuration("lost_host_shown_after_ms", foundMs);
    EXPECT_TRUE(aimingHidden());
    EXPECT_FALSE(m_form->B_Starten->isVisible());
    // Whatever the broken connection reported; the status line is what the player reads.
    const QStringList reported = takeErrors();
    for (const QString& error : reported)
        std::printf("reported: %s\n", qPrintable(error));
}

INSTANTIATE_TEST_SUITE_P(, LostHost,
                         testing::Values(TLostHostCase{"WhileOthersMove", false}, TLostHostCase{"AfterFiring", true}),
                         [](const testing::TestParamInfo<TLostHostCase>& info) { return info.param.name; });

} // namespace
} // namespace krachberg::netfault
