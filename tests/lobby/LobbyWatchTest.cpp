// "Zuschauen": a lobby watches a game of its list, or the one at "Server:", in a live window.
#include "LobbyTestSupport.h"

#include "client/FormReplay.h"
#include "client/LiveTimeline.h"

#include <QStatusBar>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

class LobbyWatch : public testing::Test {
protected:
    TReportedErrors m_errors;
};

QByteArray shownState(const TFormReplay& window)
{
    return QByteArray::fromStdString(window.session().Spiel().StateToString());
}

} // namespace

// A game found on the LAN names its spectators' port; "Zuschauen" on it opens a live window
// that shows the host's game, and says when that host has ended.
TEST_F(LobbyWatch, AGameOfTheListIsWatchedOnThePortItNamed)
{
    auto hosting = newLobby(loopbackOptions(0), QStringLiteral("Anna"));
    hosting->B_Server->click();
    const THost& host = *hosting->host();
    ASSERT_TRUE(host.isListening());
    ASSERT_NE(hosting->spectators(), nullptr);
    const quint16 watchPort = hosting->spectators()->port();
    ASSERT_TRUE(waitTillNamed(*hosting->ClientForm));

    TLobbyOptions options = loopbackOptions(0);
    options.discoveryPort = hosting->responder()->port();
    options.searchTargets = {QHostAddress(QHostAddress::LocalHost)};
    auto watching = newLobby(options, QStringLiteral("Ben"));
    ASSERT_TRUE(waitUntil([&] { return watching->LB_Spiele->count() == 1; }));
    watching->LB_Spiele->setCurrentRow(0);
    EXPECT_EQ(watching->E_Address->text(), QStringLiteral("127.0.0.1:%1").arg(host.port()));
    EXPECT_EQ(watching->watchTarget(), QStringLiteral("127.0.0.1:%1").arg(watchPort));

    watching->B_Zuschauen->click();
    ASSERT_EQ(watching->watchForms().size(), 1);
    TFormReplay& window = *watching->watchForms().front();
    EXPECT_TRUE(window.isLive());
    ASSERT_TRUE(waitUntil([&] { return hosting->spectators()->count() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return shownState(window) == QByteArray::fromStdString(host.spiel().StateToString()); }));
    EXPECT_EQ(host.clients().Count, 1) << "a spectator takes no place";

    hosting.reset();
    ASSERT_TRUE(waitUntil([&] { return window.liveEnded(); }));
    EXPECT_EQ(window.sb->currentMessage(), QStringLiteral("Das Spiel ist beendet."));
    EXPECT_EQ(m_errors, QStringList());
}

// Without an entry of the list, "Server:" says where: its port + 1, the lobby's own host at
// the port its spectators have; no address, nothing to watch.
TEST_F(LobbyWatch, TheAddressInServerIsWatchedOnTheNextPort)
{
    auto lobby = newLobby(loopbackOptions(5000), QStringLiteral("Ben"));
    struct TCase {
        const char* typed;
        const char* target;
    };
    for (const TCase& c : {TCase{"192.168.1.20:6000", "192.168.1.20:6001"}, TCase{"kellerpc", "kellerpc:5001"},
                           TCase{"[fe80::1%eth0]:80", "[fe80::1%eth0]:81"}, TCase{"10.0.0.1:65535", ""},
                           TCase{"", ""}}) {
        SCOPED_TRACE(c.typed);
        lobby->E_Address->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(lobby->watchTarget(), QString::fromLatin1(c.target));
    }
    lobby->B_Zuschauen->click();
    EXPECT_TRUE(lobby->watchForms().isEmpty());
    ASSERT_TRUE(waitForQueuedEvents());
    EXPECT_EQ(m_errors.size(), 1);
}
