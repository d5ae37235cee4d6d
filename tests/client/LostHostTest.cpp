#include "tests/support/PlayerWindowFixture.h"
#include "tests/support/RecordingPlayer.h"

#include "client/PlayerSession.h"
#include "toolkit/ClientSocket.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace krachberg::test {
namespace {

const QString LostText = QStringLiteral("Verbindung zum Server beendet.");

enum class TEnd { Closed, Reset };

struct TLostCase {
    const char* name;
    // What the host last sent: an invitation (Start shown), the own turn (aiming shown) or
    // another player's move.
    THostCode code;
    std::int32_t turn;
    TEnd end;
};

void PrintTo(const TLostCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostHostTest : public PlayerWindowTest, public ::testing::WithParamInterface<TLostCase> {};

// However the host goes, in whatever the window was showing, the player is told and can do
// nothing that would wait for an answer: no aiming, no Start.
TEST_P(LostHostTest, TheWindowSaysSoAndOffersNothingToPlay)
{
    const TLostCase& c = GetParam();
    welcome(1, 1);
    deliver(stateMessage(c.code, hostGame(2, c.turn)));
    ASSERT_TRUE(m_form->B_Starten->isVisible() || aimingVisible() || c.turn == 2);

    QSignalSpy gone(m_form->cs, &TClientSocket::disconnected);
    if (c.end == TEnd::Reset) {
        // With a zero linger time, closing sends a reset in place of the orderly end.
        const linger abortive{1, 0};
        ASSERT_EQ(::setsockopt(static_cast<int>(m_peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                               sizeof abortive),
                  0);
        m_peer->abort();
    } else {
        m_peer->disconnectFromHost();
    }
    ASSERT_TRUE(waitUntil([&] { return statusText() == LostText; })) << statusText().toStdString();
    EXPECT_TRUE(aimingHidden());
    EXPECT_FALSE(m_form->B_Starten->isVisible());
    EXPECT_FALSE(m_form->cs->isConnected());
    EXPECT_EQ(gone.size(), 1);

    // The chat still takes Enter, but there is nobody to send to and nothing is reported.
    m_form->E_Chat->setText(QStringLiteral("hallo?"));
    m_form->BitBtn1->click();
    ASSERT_TRUE(waitForQueuedEvents());
    EXPECT_EQ(statusText(), LostText);
    EXPECT_EQ(takeErrors(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    WhatWasShown, LostHostTest,
    ::testing::Values(TLostCase{"InvitedClosed", THostCode::InviteToStart, 0, TEnd::Closed},
                      TLostCase{"OwnTurnClosed", THostCode::NextMove, 1, TEnd::Closed},
                      TLostCase{"OtherTurnClosed", THostCode::NextMove, 2, TEnd::Closed},
                      TLostCase{"OwnTurnReset", THostCode::NextMove, 1, TEnd::Reset},
                      TLostCase{"InvitedReset", THostCode::InviteToStart, 0, TEnd::Reset}),
    [](const ::testing::TestParamInfo<TLostCase>& info) { return std::string(info.param.name); });

// A window that its player closes leaves with the farewell; that end is no lost host.
TEST_F(PlayerWindowTest, ClosingTheWindowIsNoLostHost)
{
    welcome(1, 1);
    m_form->close();
    expectFromWindow("001-999:Bye");
    EXPECT_NE(statusText(), LostText);
}

// A full host closes the connection right after its welcome: its notice says why and stays.
TEST_F(PlayerWindowTest, AFullHostClosingKeepsItsNotice)
{
    deliver(hostMessage(THostCode::Welcome, welcomePayload(11, -1)));
    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([this] { return m_form->session().isHostLost(); }));
    ASSERT_TRUE(waitForQueuedEvents());
    EXPECT_FALSE(m_form->cs->isConnected());
    EXPECT_EQ(statusText(), QStringLiteral("Das Spiel ist voll. Kein Platz mehr frei."));
    EXPECT_FALSE(m_form->B_Starten->isVisible());
    EXPECT_TRUE(aimingHidden());
}

// What the window would send once the host is gone goes nowhere: no start, no shot, no chat,
// no farewell, and a host message that was still on its way changes nothing.
TEST(LostHostHandler, SendsNothingMoreAndTakesNothingMore)
{
    TRecordingPlayer player;
    player.read("001:4,1");
    player.read(stateMessage(THostCode::NextMove, hostGame(2, 1)));
    ASSERT_TRUE(player.aiming);
    player.sent.clear();

    player.hostLost();
    EXPECT_TRUE(player.isHostLost());
    EXPECT_FALSE(player.aiming);
    EXPECT_FALSE(player.startShown);
    EXPECT_EQ(player.status, LostText);
    EXPECT_EQ(player.State(), TPlayState::Idle);

    player.start();
    player.fire(QStringLiteral("45"), QStringLiteral("70"));
    player.chat(QStringLiteral("hallo?"));
    player.leave();
    EXPECT_EQ(player.sent, QList<QByteArray>());

    player.read("050:Ben: hallo" + stateMessage(THostCode::InviteToStart, hostGame(2, 0)));
    EXPECT_FALSE(player.startShown);
    EXPECT_EQ(player.status, LostText);
    EXPECT_EQ(player.chatLines, QStringList());
}

} // namespace
} // namespace krachberg::test
