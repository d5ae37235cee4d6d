#include "tests/support/PlayerWindowFixture.h"

#include "client/PlayerSession.h"
#include "protocol/Wire.h"
#include "toolkit/ClientSocket.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

const QString LostText = QStringLiteral("Verbindung zum Server beendet.");
// Fast enough for a test, slow enough that a loaded machine still sees each step.
constexpr std::int32_t IntervalMs = 100;

// A window whose host went away tries to come back by itself, with "Neu verbinden" offered
// meanwhile; the host of these tests is the test on its loopback server.
class ReconnectTest : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        m_form->setReconnectTiming(IntervalMs, 100 * IntervalMs);
    }

    // The host's end of the connection the window makes next.
    QTcpSocket* nextConnection(int ms = DefaultWaitMs)
    {
        if (!waitUntil([&] { return m_server.hasPendingConnections(); }, ms))
            return nullptr;
        return m_server.nextPendingConnection();
    }

    QByteArray fromWindow(QTcpSocket* peer, const QByteArray& expected)
    {
        QByteArray got;
        waitUntil([&] {
            got += peer->readAll();
            return got.size() >= expected.size();
        });
        return got;
    }

    QPushButton* button() const { return m_form->B_NeuVerbinden; }
};

// The host takes the gun back: a welcome to the running game, then one with the old slot,
// then the state with the own turn. The window answers both welcomes with its nick name and
// may fire again.
TEST_F(ReconnectTest, ComesBackByItselfAndTakesItsGunBack)
{
    welcome(1, 2);
    deliver(stateMessage(THostCode::NextMove, hostGame(3, 1)));
    EXPECT_FALSE(button()->isVisible()) << "nothing to come back to while connected";

    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return button()->isVisible(); }));
    EXPECT_EQ(statusText(), LostText);
    EXPECT_EQ(button()->text(), QStringLiteral("Neu verbinden"));
    EXPECT_TRUE(aimingHidden());
    EXPECT_FALSE(m_form->B_Starten->isVisible());

    QTcpSocket* back = nextConnection();
    ASSERT_NE(back, nullptr) << "the window did not connect again";
    ASSERT_TRUE(waitUntil([&] { return m_form->cs->isConnected(); }));
    EXPECT_FALSE(button()->isVisible());
    EXPECT_EQ(statusText(), QStringLiteral("Verbinde neu mit 127.0.0.1:%1...").arg(m_server.serverPort()));
    EXPECT_EQ(m_form->cs->address(), QStringLiteral("127.0.0.1"));

    back->write(hostMessage(THostCode::WelcomeRunning, welcomePayload(7, 4)));
    EXPECT_EQ(fromWindow(back, "007-002:Anna"), "007-002:Anna");
    EXPECT_EQ(statusText(), QStringLiteral("Spiel läuft bereits. Warten Sie bis zum nächsten Spiel."));
    back->write(hostMessage(THostCode::Welcome, welcomePayload(7, 2)));
    EXPECT_EQ(fromWindow(back, "007-001:Anna"), "007-001:Anna");
    back->write(stateMessage(THostCode::NextMove, hostGame(3, 2)));
    ASSERT_TRUE(waitUntil([&] { return aimingVisible(); }));
    EXPECT_EQ(m_form->session().PlayerNo(), 2);
    EXPECT_EQ(statusText(), QStringLiteral("Machen Sie Ihren Zug..."));

    m_form->B_Feuern->click();
    const QByteArray shot = fromWindow(back, "007-020:2,");
    EXPECT_TRUE(shot.startsWith("007-020:2,")) << shot.toStdString();
    EXPECT_EQ(m_form->session().reconnectAttempts(), 1);
    delete back;
    EXPECT_EQ(takeErrors(), QStringList());
}

// While nobody listens, each attempt fails without a message box and the status says when the
// next comes; after the window of attempts it says that it stopped, and "Neu verbinden" tries
// once more at once, for another window.
TEST_F(ReconnectTest, TellsEachAttemptGivesUpAndTriesAgainOnTheButton)
{
    constexpr std::int32_t Attempts = 4;
    m_form->setReconnectTiming(IntervalMs, Attempts * IntervalMs);
    welcome(1, 1);
    const quint16 port = m_server.serverPort();
    m_server.close();
    QStringList shown;
    QObject::connect(m_form->sb, &QStatusBar::messageChanged, m_form.get(), [&](const QString& text) { shown.append(text); });
    m_peer->disconnectFromHost();

    const QString gaveUp = QStringLiteral("Verbindung zum Server beendet. Keine weiteren Versuche.");
    ASSERT_TRUE(waitUntil([&] { return statusText() == gaveUp; })) << shown.join('\n').toStdString();
    const QString attempt = QStringLiteral("Verbinde neu mit 127.0.0.1:%1...").arg(port);
    EXPECT_EQ(shown.first(), LostText);
    EXPECT_GE(shown.count(attempt), Attempts - 1);
    EXPECT_LE(shown.count(attempt), Attempts);
    EXPECT_GE(shown.count(QStringLiteral("Verbindung zum Server beendet. Neuer Versuch in 1 Sekunde.")), 1);
    EXPECT_EQ(shown.last(), gaveUp);
    EXPECT_TRUE(button()->isVisible());
    EXPECT_EQ(takeErrors(), QStringList()) << "a failed attempt is no message box";
    const std::int32_t attempts = m_form->session().reconnectAttempts();
    EXPECT_FALSE(m_form->session().isReconnecting());

    ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, port));
    button()->click();
    QTcpSocket* back = nextConnection();
    ASSERT_NE(back, nullptr) << "the button did not connect again";
    EXPECT_EQ(m_form->session().reconnectAttempts(), attempts + 1);
    ASSERT_TRUE(waitUntil([&] { return m_form->cs->isConnected(); }));
    EXPECT_FALSE(button()->isVisible());
    // The host now has no game for the player: it waits for the next one.
    back->write(hostMessage(THostCode::Welcome, welcomePayload(9, 3)));
    EXPECT_EQ(fromWindow(back, "009-001:Anna"), "009-001:Anna");
    back->write(stateMessage(THostCode::InviteToStart, hostGame(3, 1)));
    ASSERT_TRUE(waitUntil([&] { return m_form->B_Starten->isVisible(); }));
    EXPECT_EQ(statusText(), QStringLiteral("Bitte starten Sie das Spiel"));
    delete back;
    EXPECT_EQ(takeErrors(), QStringList());
}

// A host that had no slot would only be full again.
TEST_F(ReconnectTest, NoAttemptAfterAFullHost)
{
    deliver(hostMessage(THostCode::Welcome, welcomePayload(-1, -1)));
    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return !m_form->cs->isConnected(); }));
    EXPECT_EQ(nextConnection(5 * IntervalMs), nullptr) << "the window came back to a full host";
    EXPECT_FALSE(button()->isVisible());
    EXPECT_FALSE(m_form->session().isReconnecting());
    EXPECT_EQ(statusText(), QString::fromUtf8(GameFullNotice));
}

// Closing the window is the player's own leave: the farewell, and no coming back.
TEST_F(ReconnectTest, NoAttemptAfterTheFarewell)
{
    welcome(1, 1);
    m_form->close();
    expectFromWindow("001-999:Bye");
    ASSERT_TRUE(waitUntil([&] { return m_peer->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(nextConnection(5 * IntervalMs), nullptr) << "the window came back after its farewell";
    EXPECT_FALSE(m_form->session().isReconnecting());
}

} // namespace
} // namespace krachberg::test
