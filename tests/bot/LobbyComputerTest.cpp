/*
 * Presses the buttons of a lobby form on the loopback address and checks how computer players join
 * the game it hosts. Hosting through B_Server has to come first: it enables the computer button,
 * and a click on that button then brings in another client. Joining, starting and firing go
 * through the event loop, so the tests poll the host and the windows with waitUntil before they
 * look at a result. Errors reported on the way are collected by the fixture and printed when an
 * expectation fails.
 */
#include "client/FormClient.h"
#include "client/LabeledEdit.h"
#include "lobby/FormServer.h"
#include "toolkit/ErrorReport.h"
#include "tests/support/ReportedErrors.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace krachberg {
namespace {

constexpr int WaitMs = 10000;

TLobbyOptions loopback()
{
    TLobbyOptions options;
    // With port 0 the system picks a free port, so the test does not clash with another host on
    // the machine.
    options.port = 0;
    options.seed = 99;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    options.discoveryPort = 0;
    return options;
}

class LobbyComputerTest : public testing::Test {
protected:
    LobbyComputerTest()
    {
        m_lobby.E_Address->setText(QStringLiteral("127.0.0.1"));
        m_lobby.E_NickName->setText(QStringLiteral("Anna"));
        // The button is looked up by object name, and findChild gives null when there is none; the
        // first test asserts this before using it.
        m_computer = m_lobby.findChild<QPushButton*>(QStringLiteral("B_Computer"));
    }

    // Declared before the lobby, so it is built first and destroyed last: errors from the lobby's
    // construction or destruction still find it.
    TReportedErrors m_errors;
    TFormServer m_lobby{loopback()};
    QPushButton* m_computer = nullptr;
};

TEST_F(LobbyComputerTest, ComputerJoinsTheGameThisLobbyHostsAndTakesItsTurn)
{
    ASSERT_NE(m_computer, nullptr);
    EXPECT_EQ(m_computer, m_lobby.B_Computer);
    EXPECT_EQ(m_computer->geometry(), QRect(200, 152, 97, 25));
    EXPECT_EQ(m_computer->text(), QStringLiteral("Computer"));
    EXPECT_FALSE(m_computer->isEnabled()) << "enabled before the lobby hosts";

    m_lobby.B_Server->click();
    ASSERT_TRUE(m_lobby.host()->isListening()) << m_errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(m_computer->isEnabled());
    TFormClient* anna = m_lobby.ClientForm;
    ASSERT_NE(anna, nullptr);

    m_computer->click();
    const THost& host = *m_lobby.host();
    ASSERT_TRUE(waitUntil(
        [&] { return m_lobby.LB_Connected->count() == 2 && host.clients().Items[2].NickName == QStringLiteral("Computer 1"); },
        WaitMs));
    // The list widget counts from 0 and the players' slots from 1, so item(1) and Items[2] are the
    // same player; Anna, who hosts, has slot 1.
    EXPECT_EQ(m_lobby.LB_Connected->item(1)->text(), QStringLiteral("127.0.0.1: Computer 1"));
    ASSERT_TRUE(waitUntil(
        [&] { return anna->sb->currentMessage() == QStringLiteral("Bitte starten Sie das Spiel"); }, WaitMs));

    // Anna starts and fires; then it is the computer's turn, and it takes it by itself.
    anna->B_Starten->click();
    ASSERT_TRUE(waitUntil([&] { return anna->session().State() == TPlayState::MayFire; }, WaitMs));
    anna->E_Winkel->setText(QStringLiteral("10"));
    anna->E_Speed->setText(QStringLiteral("100"));
    anna->B_Feuern->click();
    ASSERT_TRUE(waitUntil([&] { return host.spiel().LastShot.Player == 1; }, WaitMs))
        << m_errors.join(QStringLiteral("; ")).toStdString();
    // Read straight after the wait, without going back to the event loop: the computer's own shot
    // would change the turn.
    EXPECT_EQ(host.spiel().Turn, 2);
    EXPECT_TRUE(waitUntil([&] { return host.spiel().LastShot.Player == 2; }, WaitMs))
        << "the computer did not fire in its turn";
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

// Their wins are counted by nick name: with one name for all they would merge.
TEST_F(LobbyComputerTest, EachComputerPlayerHasANameOfItsOwn)
{
    m_lobby.B_Server->click();
    ASSERT_TRUE(m_lobby.host()->isListening()) << m_errors.join(QStringLiteral("; ")).toStdString();
    for (int i = 0; i < 3; ++i)
        m_computer->click();
    const QStringList expected{QStringLiteral("Computer 1"), QStringLiteral("Computer 2"), QStringLiteral("Computer 3")};
    QStringList names;
    // The result is not checked here. On a timeout the names of the last poll remain, and the
    // comparison below prints them.
    waitUntil(
        [&] {
            names.clear();
            for (std::int32_t slot = 2; slot <= 4; ++slot)
                names << m_lobby.host()->clients().Items[slot].NickName;
            // The three may connect in any order, so a slot does not tell which number its player
            // got.
            names.sort();
            return names == expected;
        },
        WaitMs);
    EXPECT_EQ(names, expected);
}

TEST_F(LobbyComputerTest, StaysDisabledInALobbyThatOnlyJoins)
{
    m_lobby.B_Client->click();
    EXPECT_FALSE(m_computer->isEnabled());
    // Qt ignores click() on a disabled button, so no client may appear.
    m_computer->click();
    EXPECT_EQ(m_lobby.host()->clients().Count, 0);
}

} // namespace
} // namespace krachberg
