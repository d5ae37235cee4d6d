/*
 * Plays through what the lobby's buttons do, with real host and client objects in one process that
 * talk over local sockets. A typical test clicks "Server starten", which makes the lobby's host
 * listen and opens its first player window, then lets a second lobby join with the host's port.
 * Connections and announcements arrive through the event loop, so tests wait for a state before
 * they take the next step. Two lists describe the players and are easily confused: clientForms()
 * holds a lobby's own windows from index 0, clients() the players registered with its host from
 * index 1.
 */
#include "LobbyTestSupport.h"
#include "tests/support/Localhost.h"

#include "client/FormClient.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/PaintBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace krachberg;

namespace {

// The title a player window keeps while it has not begun to connect; a window that joins shows its
// nick name instead.
const QString DesignCaption = QStringLiteral("----------------------");

class LobbyActions : public testing::Test {
protected:
    // Belongs to the fixture, so it exists before the lobbies in a test body and outlives them;
    // errors raised while they are destroyed are still collected.
    TReportedErrors m_errors;
};

// Columns are counted from 1 to FieldColumns, so index 0 is left out. A single height other than 0
// is enough; a field of zeros counts as no landscape.
bool hasLandscape(const TSpiel& spiel)
{
    for (int k = 1; k <= FieldColumns; ++k) {
        if (spiel.Heights[k] != 0)
            return true;
    }
    return false;
}

} // namespace

TEST_F(LobbyActions, ClientStartenWithoutAddressSaysSoAndKeepsTheDesignCaption)
{
    auto lobby = newLobby(loopbackOptions(), QStringLiteral("Anna"));
    // The lobby fills this field with the machine's own address, so it has to be emptied for the
    // case to arise.
    lobby->E_Address->clear();
    lobby->B_Client->click();
    ASSERT_EQ(lobby->clientForms().size(), 1);
    EXPECT_TRUE(lobby->ClientForm->isVisible());
    EXPECT_EQ(lobby->ClientForm->windowTitle(), DesignCaption);
    EXPECT_FALSE(lobby->ClientForm->cs->isConnected());
    // Opening a player window takes away the hosting buttons even though the connection fails,
    // while further windows may still be opened.
    EXPECT_FALSE(lobby->B_Server->isEnabled());
    EXPECT_FALSE(lobby->B_NeueLandschaft->isEnabled());
    EXPECT_TRUE(lobby->B_Client->isEnabled());
    // The error is awaited, since it may be reported only after the click has returned. The exact
    // list then shows that it came once.
    ASSERT_TRUE(waitUntil([&] { return !m_errors.isEmpty(); }));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("No address specified")});
}

// "Server:" takes a name or an address with a port; the port of the lobby counts only where
// the text names none.
TEST_F(LobbyActions, ServerTakesANameOrAnAddressWithItsPort)
{
    auto hosting = newLobby(loopbackOptions(), QStringLiteral("Host"));
    hosting->B_Server->click();
    // Valid only while the hosting lobby is open; closing a lobby makes host() null.
    THost& host = *hosting->host();
    ASSERT_TRUE(waitTillNamed(*hosting->ClientForm));

    const QString port = QString::number(host.port());
    struct TCase {
        QString address;
        std::uint16_t lobbyPort;
    };
    // Starts at 1 because the hosting lobby's own window is already registered.
    int joined = 1;
    // Each lobby stays, so that its player stays in the game.
    std::vector<std::unique_ptr<TFormServer>> lobbies;
    // The name without a port needs the lobby's port to be the host's. The other two get port 1
    // for the lobby, so they can only succeed with the port from the text.
    for (const TCase& c : {TCase{QStringLiteral("localhost"), host.port()},
                           TCase{QStringLiteral("127.0.0.1:") + port, 1},
                           TCase{QStringLiteral("localhost:") + port, 1}}) {
        SCOPED_TRACE(c.address.toStdString());
        // A skipped case does not raise joined, so the expected count still fits the cases that
        // ran.
        if (!test::mayJoinBy(c.address))
            continue;
        lobbies.push_back(newLobby(loopbackOptions(c.lobbyPort), QStringLiteral("Anna")));
        TFormServer& lobby = *lobbies.back();
        lobby.E_Address->setText(c.address);
        lobby.B_Client->click();
        ASSERT_TRUE(waitTillNamed(*lobby.ClientForm));
        ++joined;
        EXPECT_EQ(host.clients().Count, joined);
        // Registered clients are counted from 1, so the number joined so far is also the index of
        // the newest.
        EXPECT_EQ(host.clients().Items[joined].Address, QStringLiteral("127.0.0.1"));
    }
    EXPECT_EQ(m_errors, QStringList());
}

TEST_F(LobbyActions, ServerStartenOnATakenPortShowsTheSocketErrorAndCanBeTriedAgain)
{
    // Holds a port chosen by the system, and the lobby below is told to host on that same port, so
    // its listen must fail.
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    auto lobby = newLobby(loopbackOptions(blocker.serverPort()), QStringLiteral("Anna"));
    THost& host = *lobby->host();

    lobby->B_Server->click();
    ASSERT_TRUE(waitUntil([&] { return !m_errors.isEmpty(); }));
    ASSERT_EQ(m_errors.size(), 1);
    const QString error = m_errors.front();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Windows socket error: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(host.listenErrorReason())) << "the system's reason";
    EXPECT_TRUE(error.contains(QStringLiteral(", on API '"))) << error.toStdString();
    // A failed start has to leave the button usable and open no player window, or the second
    // attempt below could not be made.
    EXPECT_TRUE(lobby->B_Server->isEnabled());
    EXPECT_FALSE(host.isListening());
    EXPECT_TRUE(lobby->clientForms().isEmpty());
    EXPECT_TRUE(hasLandscape(host.spiel())) << "the steps before listening stay done";

    // Frees the port. The same lobby then tries again, which shows that nothing from the failed
    // attempt stands in the way.
    blocker.close();
    lobby->B_Server->click();
    EXPECT_TRUE(host.isListening());
    EXPECT_FALSE(lobby->B_Server->isEnabled());
    ASSERT_EQ(lobby->clientForms().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return host.clients().Count == 1; }));
    // Still only the error from the first attempt.
    EXPECT_EQ(m_errors.size(), 1);
}

TEST_F(LobbyActions, TenRegisteredClientsOpenNoFurtherWindowButAJoiningLobbyGoesOn)
{
    auto hosting = newLobby(loopbackOptions(), QStringLiteral("Host"));
    hosting->B_Server->click();
    THost& host = *hosting->host();
    ASSERT_TRUE(host.isListening());
    // Slot 1 goes to the hosting lobby's own window, which is why the loop below starts at 2.
    ASSERT_TRUE(waitUntil([&] { return host.clients().Count == 1; }));

    auto joining = newLobby(loopbackOptions(host.port()), QStringLiteral("Gast"));
    // Each window is welcomed and named before the next one comes: a welcome that arrived
    // together with the next invitation would be read as one message.
    for (int k = 2; k <= ClientCapacity; ++k) {
        joining->B_Client->click();
        ASSERT_TRUE(waitUntil([&] {
            // The count alone is not enough, since a client is registered before its nick name is
            // known; waiting for the name makes sure this window is finished.
            return host.clients().Count == k && host.clients().Items[k].NickName == QStringLiteral("Gast");
        })) << k;
    }
    ASSERT_TRUE(waitUntil([&] { return hosting->LB_Connected->count() == ClientCapacity; }));

    // The hosting lobby knows its host's registry and refuses at ten clients, but only after it
    // has disabled its buttons.
    hosting->B_Client->click();
    EXPECT_EQ(hosting->clientForms().size(), 1) << "no window beyond ten registered clients";
    EXPECT_FALSE(hosting->B_Server->isEnabled());
    EXPECT_FALSE(hosting->B_NeueLandschaft->isEnabled()) << "still disabled by the click";

    // The joining lobby's own registry stays empty, so it still opens a window; the host has
    // no slot left for it.
    joining->B_Client->click();
    // Nine windows from the loop, for slots 2 to 10, and this one make ten.
    ASSERT_EQ(joining->clientForms().size(), ClientCapacity);
    TFormClient* extra = joining->ClientForm;
    // A window that gets no slot ends with player number -1, and the host's count stays as it was.
    EXPECT_TRUE(waitUntil([&] { return extra->session().PlayerNo() == -1; }));
    EXPECT_EQ(host.clients().Count, ClientCapacity);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(LobbyActions, NeueLandschaftBeforeHostingDrawsAndSendsNothing)
{
    auto lobby = newLobby(loopbackOptions(), QStringLiteral("Anna"));
    THost& host = *lobby->host();
    // A copy of its own, so that later drawing into the paint box cannot change the picture it is
    // compared with.
    const QImage empty = lobby->Anzeige->image().copy();
    lobby->B_NeueLandschaft->click();
    EXPECT_TRUE(hasLandscape(host.spiel()));
    EXPECT_NE(lobby->Anzeige->image(), empty) << "the host view shows the landscape";
    // auto without a reference copies the heights; otherwise the next click would change both
    // sides of the comparison.
    const auto first = host.spiel().Heights;
    lobby->B_NeueLandschaft->click();
    EXPECT_NE(host.spiel().Heights, first);
    EXPECT_EQ(host.clients().Count, 0);
    EXPECT_TRUE(lobby->B_Server->isEnabled());
    EXPECT_TRUE(lobby->B_NeueLandschaft->isEnabled());
}

// The second argument is the seed. The nick name differs between the two equal runs, so it has no
// part in the result, and the neighbouring seed 4712 shows that the seed does matter.
TEST_F(LobbyActions, TheSameSeedGivesTheSameLandscapes)
{
    auto first = newLobby(loopbackOptions(0, 4711), QStringLiteral("Anna"));
    first->B_NeueLandschaft->click();
    const auto heights = first->host()->spiel().Heights;
    auto second = newLobby(loopbackOptions(0, 4711), QStringLiteral("Ben"));
    second->B_NeueLandschaft->click();
    EXPECT_EQ(second->host()->spiel().Heights, heights);
    auto third = newLobby(loopbackOptions(0, 4712), QStringLiteral("Cleo"));
    third->B_NeueLandschaft->click();
    EXPECT_NE(third->host()->spiel().Heights, heights);
}

TEST_F(LobbyActions, GameModeIsTakenWhenHostingStarts)
{
    auto lobby = newLobby(loopbackOptions(), QStringLiteral("Anna"));
    const QList<QRadioButton*> items = lobby->RG_Spielart->findChildren<QRadioButton*>();
    items[1]->setChecked(true);
    EXPECT_TRUE(lobby->RG_Spielart->isEnabled());
    lobby->B_Server->click();
    ASSERT_TRUE(lobby->host()->isListening());
    EXPECT_EQ(lobby->host()->spiel().GameMode, TGameMode::FireTogether);
    EXPECT_FALSE(lobby->RG_Spielart->isEnabled()) << "the mode cannot be switched while hosting";
    EXPECT_FALSE(items[0]->isEnabled());
    // Disabling a button stops the user but not setChecked(), so the test can still change the
    // choice and see that the host keeps the mode it took at the start.
    items[0]->setChecked(true);
    lobby->B_NeueLandschaft->click();
    EXPECT_EQ(lobby->host()->spiel().GameMode, TGameMode::FireTogether) << "a later choice changes nothing for this host";
}

TEST_F(LobbyActions, PlayerWindowsOpenOneAfterTheOtherNotOnTopOfEachOther)
{
    auto lobby = newLobby(loopbackOptions(), QStringLiteral("Anna"));
    lobby->B_Server->click();
    ASSERT_TRUE(lobby->host()->isListening());
    // Hosting opened the first window and the loop adds two. ClientForm is the newest window, so
    // each one is named before the next is opened.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitTillNamed(*lobby->ClientForm));
        lobby->B_Client->click();
    }
    const QList<TFormClient*>& forms = lobby->clientForms();
    ASSERT_EQ(forms.size(), 3);
    EXPECT_LT(forms[0]->pos().x(), forms[1]->pos().x());
    EXPECT_LT(forms[0]->pos().y(), forms[1]->pos().y());
    EXPECT_LT(forms[1]->pos().x(), forms[2]->pos().x());
    EXPECT_LT(forms[1]->pos().y(), forms[2]->pos().y());
    // The step between windows is the same each time, compared as an offset so that the starting
    // place does not matter.
    EXPECT_EQ(forms[1]->pos() - forms[0]->pos(), forms[2]->pos() - forms[1]->pos());
}

// The host's announcement at the start is where the windows learn its clock.
TEST_F(LobbyActions, PlayerWindowsLearnTheTurnTimeFromTheHostsAnnouncement)
{
    // Two values, neither of them the default of 60, so a fixed number in the windows could not
    // pass both rounds.
    for (const std::int32_t seconds : {1, 45}) {
        SCOPED_TRACE(seconds);
        TLobbyOptions options = loopbackOptions();
        options.turnTimeS = seconds;
        auto lobby = newLobby(options, QStringLiteral("Anna"));
        lobby->B_Server->click();
        ASSERT_TRUE(waitTillNamed(*lobby->ClientForm));
        lobby->B_Client->click();
        ASSERT_TRUE(waitTillNamed(*lobby->ClientForm));
        // The list is in the order of opening, so index 0 is the window that came with hosting and
        // index 1 the one from the click above.
        TFormClient* anna = lobby->clientForms()[0];
        TFormClient* ben = lobby->clientForms()[1];
        ASSERT_TRUE(waitUntil([&] { return startShown(*anna); }));
        // Before the start the window knows no limit; it must not guess one from the lobby it was
        // opened by.
        EXPECT_EQ(anna->session().turnLimit(), 0);
        anna->B_Starten->click();
        EXPECT_TRUE(waitUntil([&] { return anna->session().turnLimit() == seconds && ben->session().turnLimit() == seconds; }));
        EXPECT_TRUE(waitUntil([&] { return anna->session().turnSecondsLeft() > 0; })) << "Anna's turn is counted down";
        // Only the player whose turn it is has seconds left to show.
        EXPECT_EQ(ben->session().turnSecondsLeft(), 0);
    }
}

TEST_F(LobbyActions, TheLobbysHostTakesItsTurnTime)
{
    // The temporary lobby lives until the end of the full expression, long enough for its host to
    // be asked.
    EXPECT_EQ(newLobby(loopbackOptions(), QStringLiteral("Anna"))->host()->turnTime(), 60) << "the default";
    TLobbyOptions options = loopbackOptions();
    options.turnTimeS = 45;
    EXPECT_EQ(newLobby(options, QStringLiteral("Anna"))->host()->turnTime(), 45);
    // 0 is passed on as it is and not replaced by the default.
    options.turnTimeS = 0;
    EXPECT_EQ(newLobby(options, QStringLiteral("Anna"))->host()->turnTime(), 0);
}

TEST_F(LobbyActions, EachPlayerWindowKeepsTheNickNameItWasOpenedWith)
{
    auto hosting = newLobby(loopbackOptions(), QStringLiteral("Host"));
    hosting->B_Server->click();
    THost& host = *hosting->host();
    ASSERT_TRUE(waitTillNamed(*hosting->ClientForm));
    auto lobby = newLobby(loopbackOptions(host.port()), QStringLiteral("Anna"));
    lobby->B_Client->click();
    TFormClient* first = lobby->ClientForm;
    ASSERT_TRUE(waitTillNamed(*first));
    // Changed after the first window has joined; its title must stay "Anna".
    lobby->E_NickName->setText(QStringLiteral("Ben"));
    lobby->B_Client->click();
    TFormClient* second = lobby->ClientForm;
    // Changed again without waiting for the second window, so "Ben" can only come from the moment
    // of the click and not from reading the field once the connection stands.
    lobby->E_NickName->setText(QStringLiteral("Cleo"));

    ASSERT_EQ(lobby->clientForms(), (QList<TFormClient*>{first, second}));
    EXPECT_NE(first, second);
    EXPECT_NE(first->cs, second->cs) << "each window has its own connection";
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Anna"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Ben"));
    // The host learns each window's caption as its nick name.
    auto nickNames = [&] {
        QStringList names;
        for (int k = 1; k <= host.clients().Count; ++k)
            names.append(host.clients().Items[k].NickName);
        // Sorted, so that the comparison does not depend on the order in which the players
        // registered.
        names.sort();
        return names;
    };
    const QStringList expected{QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Host")};
    // The second window may still be joining at this point, so the names are collected anew until
    // all three are there.
    EXPECT_TRUE(waitUntil([&] { return nickNames() == expected; })) << nickNames().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(LobbyActions, ClosingTheLobbyTakesItsPlayerWindowsAlongAndTheyTakeTheirLeave)
{
    auto hosting = newLobby(loopbackOptions(), QStringLiteral("Host"));
    hosting->B_Server->click();
    THost& host = *hosting->host();
    TFormClient* own = hosting->ClientForm;
    ASSERT_TRUE(waitTillNamed(*own));
    auto joining = newLobby(loopbackOptions(host.port()), QStringLiteral("Gast"));
    joining->B_Client->click();
    TFormClient* guest = joining->ClientForm;
    // Both windows must show the invitation first: only then has the host taken the guest in, and
    // its leaving can be seen as a change back.
    ASSERT_TRUE(waitUntil([&] { return statusOf(*own) == InviteText && statusOf(*guest) == InviteText; }));

    QSignalSpy closed(joining.get(), &TFormServer::closed);
    joining->close();
    // Counted without waiting, so closed() has to be emitted within close() itself, and only once.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(joining->host(), nullptr) << "no host event after closing";
    EXPECT_FALSE(guest->isVisible());
    // The leave travels over the socket, so the host's count and its window's status change only
    // later.
    EXPECT_TRUE(waitUntil([&] { return host.clients().Count == 1 && statusOf(*own) == WaitForPlayersText; }))
        << "the guest said goodbye";

    // A hosting lobby closes its listening socket with it: nobody can join any more.
    const quint16 port = host.port();
    // The host goes with the lobby, so the reference host must not be used from here on; that is
    // why the port was read beforehand.
    hosting->close();
    EXPECT_EQ(hosting->host(), nullptr);
    EXPECT_FALSE(own->isVisible());
    // Listening on the same port succeeds only if the closed lobby has really let go of it.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port)) << "the port is free again";
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

// The port is no secret: the hosting lobby shows where it can be reached, with the port the
// system picked, and answers searches from then on.
TEST_F(LobbyActions, AHostingLobbyShowsItsAddressAndPortAndAnswersSearches)
{
    // Port 0 lets the system choose, so the label can show the right number only if it is read
    // from the host after listening has begun.
    auto lobby = newLobby(loopbackOptions(0), QStringLiteral("Anna"));
    EXPECT_TRUE(lobby->L_ServerAddress->text().isEmpty());
    // There is no responder before hosting, so a lobby that merely stands open answers no search.
    EXPECT_EQ(lobby->responder(), nullptr);
    lobby->B_Server->click();
    const THost& host = *lobby->host();
    ASSERT_TRUE(host.isListening());
    EXPECT_EQ(lobby->L_ServerAddress->text(), QStringLiteral("Server läuft unter 127.0.0.1:%1").arg(host.port()));
    ASSERT_NE(lobby->responder(), nullptr);
    EXPECT_TRUE(lobby->responder()->isListening());
    // The responder has a port of its own; a number other than 0 shows that it is really bound.
    EXPECT_NE(lobby->responder()->port(), 0);
    EXPECT_TRUE(waitTillNamed(*lobby->ClientForm));
    EXPECT_EQ(m_errors, QStringList());
}
