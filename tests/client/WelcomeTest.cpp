#include "tests/support/PlayerWindowFixture.h"

#include "client/LabeledEdit.h"
#include "toolkit/ClientSocket.h"

#include <QPushButton>

namespace krachberg::test {
namespace {

struct TWelcomeCase {
    const char* name;
    const char* message;
    const char* prefix;
    std::int32_t playerNo;
    const char* answer; // empty: the window answers nothing
    const char* status;
    bool startVisible;
};

class WelcomeTest : public PlayerWindowTest, public ::testing::WithParamInterface<TWelcomeCase> {};

// The id comes back padded to three digits in every later message, and the slot is the one
// the window aims, draws and takes turns with: a wrong prefix makes the host ignore the
// player, a wrong slot makes it fire another gun.
TEST_P(WelcomeTest, StoresPrefixAndSlotAndAnswersWithTheNickName)
{
    const TWelcomeCase& c = GetParam();
    deliver(c.message);
    if (*c.answer == '\0')
        expectQuiet();
    else
        expectFromWindow(c.answer);
    EXPECT_EQ(m_form->session().Prefix(), QByteArray(c.prefix));
    EXPECT_EQ(m_form->session().PlayerNo(), c.playerNo);
    EXPECT_EQ(m_form->session().State(), TPlayState::Idle);
    EXPECT_EQ(statusText(), QString::fromUtf8(c.status));
    EXPECT_EQ(m_form->B_Starten->isVisible(), c.startVisible);
    EXPECT_TRUE(aimingHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Welcomes, WelcomeTest,
    ::testing::Values(TWelcomeCase{"OneDigitId", "001:7,3", "007-", 3, "007-001:Anna", "", true},
                      TWelcomeCase{"TwoDigitId", "001:12,3", "012-", 3, "012-001:Anna", "", true},
                      TWelcomeCase{"ThreeDigitId", "001:123,3", "123-", 3, "123-001:Anna", "", true},
                      TWelcomeCase{"NoComma", "001:5", "000-", 5, "000-001:Anna", "", true},
                      TWelcomeCase{"WhileAGameRuns", "999:12,4", "012-", 4, "012-002:Anna",
                                   "Spiel läuft bereits. Warten Sie bis zum nächsten Spiel.", false},
                      // No free slot: the host cannot read 0-1- back as an id, so the window
                      // tells its player and says nothing to the host.
                      TWelcomeCase{"GameFull", "001:-1,-1", "0-1-", -1, "", "Das Spiel ist voll. Kein Platz mehr frei.", false},
                      TWelcomeCase{"GameFullWhileAGameRuns", "999:-1,-1", "0-1-", -1, "",
                                   "Das Spiel ist voll. Kein Platz mehr frei.", false}),
    [](const ::testing::TestParamInfo<TWelcomeCase>& info) { return std::string(info.param.name); });

// A newcomer to a running game sits out with its gun out; the state the host sends it at once
// shows the game's guns and ground rather than the empty sky, and offers no aiming.
TEST_F(PlayerWindowTest, ANewcomerToARunningGameSeesItAtOnce)
{
    deliver(hostMessage(THostCode::WelcomeRunning, welcomePayload(3, 3)));
    expectFromWindow("003-002:Anna");
    const QImage sky = shownBy(*m_form);
    TSpiel running = hostGame(3, 1);
    running.Players[3].Damage = OutDamage;
    deliver(stateMessage(THostCode::NextMove, running));
    const QImage shown = shownBy(*m_form);
    EXPECT_NE(shown, sky);
    EXPECT_EQ(shown, drawingOf(*m_form, running, 3));
    EXPECT_TRUE(aimingHidden());
    EXPECT_FALSE(m_form->B_Starten->isVisible());
    expectQuiet();
}

TEST_F(PlayerWindowTest, AFullGameKeepsTheWindowQuiet)
{
    deliver("001:-1,-1");
    expectQuiet();
    m_form->E_Chat->setText(QStringLiteral("hallo"));
    m_form->BitBtn1->click();
    m_form->B_Starten->click();
    m_form->B_Feuern->click();
    expectQuiet();
    EXPECT_TRUE(m_form->session().isGameFull());

    // A state that reaches it anyway never lets it fire.
    deliver(stateMessage(THostCode::NextMove, hostGame(3, 0, TGameMode::FireTogether)));
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(m_form->session().State(), TPlayState::Waiting);

    m_form->close();
    expectQuiet();
}

TEST_F(PlayerWindowTest, AWelcomeWithAFaultySlotKeepsTheNewPrefixAndAnswersNothing)
{
    welcome(2, 2);
    deliver("001:7,x");
    expectQuiet();
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'x' is not a valid integer value")});
    EXPECT_EQ(m_form->session().Prefix(), QByteArray("007-"));
    EXPECT_EQ(m_form->session().PlayerNo(), 2);
}

TEST_F(PlayerWindowTest, ClosingSendsTheFarewellAndCloses)
{
    welcome(1, 1);
    m_form->close();
    expectFromWindow("001-999:Bye");
    EXPECT_FALSE(m_form->cs->isConnected());
    EXPECT_TRUE(waitUntil([this] { return m_peer->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(PlayerWindowTest, AWindowClosedBeforeItsWelcomeSaysByeWithoutAnId)
{
    m_form->close();
    expectFromWindow("999:Bye");
}

// The host leaving is no error; the player is told in the status line (tests/client/
// LostHostTest.cpp has the details), and what the window would still send goes nowhere.
TEST_F(PlayerWindowTest, TheHostLeavingIsToldAndLaterMessagesGoNowhere)
{
    welcome(1, 1);
    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([this] { return !m_form->cs->isConnected(); }));
    m_form->E_Chat->setText(QStringLiteral("hallo"));
    m_form->BitBtn1->click();
    m_form->B_Starten->click();
    m_form->close();
    EXPECT_EQ(takeErrors(), QStringList());
    EXPECT_EQ(statusText(), QStringLiteral("Verbindung zum Server beendet."));
}

} // namespace
} // namespace krachberg::test
