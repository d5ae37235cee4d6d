#include "client/ClientHandler.h"

#include "protocol/RejoinToken.h"

#include "tests/support/PlayerWindowFixture.h"
#include "tests/support/RecordingView.h"
#include "toolkit/ErrorReport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

TEST(HeadlessHandler, PlaysAMoveWithoutAnythingToDrawOn)
{
    TReportedErrors errors;
    TRecordingView view;
    TClientHandler handler(view, nullptr);

    handler.read("001:4,2");
    EXPECT_EQ(view.sent, QList<QByteArray>{"004-001:Robo"});

    const TSpiel game = hostGame(2, 2);
    handler.read(stateMessage(HostCode::NextMove, game));
    EXPECT_TRUE(view.aiming);
    EXPECT_TRUE(handler.mayFire());

    handler.drawPreview(QStringLiteral("45"), QStringLiteral("70"));
    handler.fire(QStringLiteral("45"), QStringLiteral("70"));
    EXPECT_FALSE(view.aiming);
    EXPECT_EQ(view.sent.last(), QByteArray("004-020:2,45,70"));
    TSpiel expected = game;
    expected.Fire(MakeShot(2, 45, 70, game.Wind));
    EXPECT_EQ(handler.Spiel().StateToString(), expected.StateToString());

    // A faulty message is reported after it was handled, and the player plays on.
    handler.read("5o:oops");
    handler.read("050:Ben: gut");
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("'5o:' is not a valid integer value")});
    EXPECT_EQ(view.chat, QStringList{QStringLiteral("Ben: gut")});
}

// Found by fuzzing: a host that invites to start before it welcomed shows "Start", but the
// player has no slot yet and no id the host could match, so pressing it sends nothing. After
// the welcome it names the slot the welcome gave.
TEST(HeadlessHandler, StartBeforeTheWelcomeSendsNothing)
{
    TReportedErrors errors;
    TRecordingView view;
    TClientHandler handler(view, nullptr);

    handler.read(stateMessage(HostCode::InviteToStart, hostGame(2, 1)));
    ASSERT_TRUE(view.start);
    handler.start();
    EXPECT_EQ(view.sent, QList<QByteArray>());

    handler.read("001:5,0");
    handler.start();
    EXPECT_EQ(view.sent, (QList<QByteArray>{"005-001:Robo", "005-010:0"}));
}

// Found by fuzzing: the aiming controls show exactly while the player may fire. A next move
// shows them; a later welcome that gives another slot, or a new landscape whose state takes
// the turn or the gun away, hides them again. One that leaves the turn keeps them.
TEST(HeadlessHandler, AimingGoesWhenTheTurnGoesWithoutANextMove)
{
    struct TCase {
        const char* what;
        QByteArray message;
        bool aiming;
    };
    TSpiel damaged = hostGame(2, 2);
    damaged.Players[2].Damage = OutDamage;
    const TCase cases[] = {
        {"welcome to another slot", "001:4,1", false},
        {"welcome to no slot", "001:4,0", false},
        {"welcome to the same slot", "001:4,2", true},
        {"new landscape, turn elsewhere", stateMessage(HostCode::NewLandscape, hostGame(2, 1)), false},
        {"new landscape, gun out", stateMessage(HostCode::NewLandscape, damaged), false},
        {"new landscape, same turn", stateMessage(HostCode::NewLandscape, hostGame(2, 2)), true},
    };
    TReportedErrors errors;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingView view;
        TClientHandler handler(view, nullptr);
        handler.read("001:4,2");
        handler.read(stateMessage(HostCode::NextMove, hostGame(2, 2)));
        ASSERT_TRUE(view.aiming);
        handler.read(c.message);
        EXPECT_EQ(view.aiming, c.aiming);
        EXPECT_EQ(handler.State(), c.aiming ? TPlayState::MayFire : TPlayState::Waiting);
        EXPECT_EQ(handler.mayFire(), c.aiming);
    }
}

// A view that plays by itself learns from the handler what it handled, once the handler has
// shown and sent all it does for the message; a message that failed, a chat line and a new
// landscape tell it nothing.
TEST(HeadlessHandler, TellsItsViewWhatItHandledAfterItsWholeReaction)
{
    TReportedErrors errors;
    TRecordingView view;
    TClientHandler handler(view, nullptr);
    struct TCase {
        const char* name;
        QByteArray message;
        QStringList notices;
    };
    const TCase cases[] = {
        {"welcome", "001:4,2", {"welcomed: , start 1, aiming 0, sent 1"}},
        {"welcome into a running game", "999:4,2",
         {QStringLiteral("welcomed running: Spiel läuft bereits. Warten Sie bis zum nächsten Spiel., start 0, "
                         "aiming 0, sent 2")}},
        {"full host", "001:4,-1", {QStringLiteral("welcomed: %1, start 0, aiming 0, sent 2").arg(GameFullNotice)}},
        {"welcome again", "001:4,2", {"welcomed: " + QString::fromUtf8(GameFullNotice) + ", start 0, aiming 0, sent 3"}},
        {"waiting for players", stateMessage(HostCode::WaitForPlayers, hostGame(1, 0)),
         {"waitingForPlayers: Warten auf Mitspieler..., start 0, aiming 0, sent 3"}},
        {"invitation", stateMessage(HostCode::InviteToStart, hostGame(2, 0)),
         {"invitedToStart: Bitte starten Sie das Spiel, start 1, aiming 0, sent 3"}},
        {"started by another", "004:Ben", {"gameStarted: Spiel wurde gestartet von Ben, start 0, aiming 0, sent 3"}},
        {"own move", stateMessage(HostCode::NextMove, hostGame(2, 2)),
         {"nextMove: Machen Sie Ihren Zug..., start 0, aiming 1, sent 3"}},
        {"other's move", stateMessage(HostCode::NextMove, hostGame(2, 1)),
         {"nextMove: Mitspieler macht seinen Zug..., start 0, aiming 0, sent 3"}},
        {"game over", stateMessage(HostCode::GameOver, hostGame(2, 1)),
         {"gameOver: Spielende ist erreicht. Starten Sie ein neues Spiel., start 1, aiming 0, sent 3"}},
        {"chat", "050:Ben: hallo", {}},
        {"new landscape", stateMessage(HostCode::NewLandscape, hostGame(2, 1)), {}},
        {"welcome with a faulty slot", "001:7,x", {}},
        {"unknown code", "123:was", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        view.notices.clear();
        handler.read(c.message);
        EXPECT_EQ(view.notices, c.notices);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("'x' is not a valid integer value")});
}

// The slot a player has of its own is the one of 1..10 that the last welcome gave: a welcome
// whose slot cannot be read gives none, though PlayerNo() and the turn test keep the earlier
// slot as the player window always did.
TEST(HeadlessHandler, OwnSlotIsTheOneTheLastWelcomeGave)
{
    TReportedErrors errors;
    struct TCase {
        const char* name;
        QByteArray welcome;
        std::int32_t PlayerNo;
        std::int32_t ownSlot;
    };
    const TCase cases[] = {
        {"a slot", "001:7,3", 3, 3},
        {"the last slot", "001:7,10", 10, 10},
        {"slot 0", "001:7,0", 0, 0},
        {"slot 11", "001:7,11", 11, 0},
        {"full host", "001:7,-1", -1, 0},
        {"faulty slot", "001:7,x", 2, 0},
        {"no slot at all", "001:", 2, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingView view;
        TClientHandler handler(view, nullptr);
        EXPECT_EQ(handler.ownSlot(), 0);
        handler.read("001:5,2");
        ASSERT_EQ(handler.ownSlot(), 2);
        handler.read(c.welcome);
        EXPECT_EQ(handler.PlayerNo(), c.PlayerNo);
        EXPECT_EQ(handler.ownSlot(), c.ownSlot);
        // A further good welcome gives its slot again.
        handler.read("001:5,4");
        EXPECT_EQ(handler.ownSlot(), 4);
    }
    QCoreApplication::processEvents();
    errors.clear();
}

// After the farewell the handler sends nothing and takes nothing, and the end of the
// connection that follows is the player's own doing, no lost host.
TEST(HeadlessHandler, TakesAndSendsNothingAfterTheFarewell)
{
    TRecordingView view;
    TClientHandler handler(view, nullptr);
    handler.read("001:4,2");
    handler.read(stateMessage(HostCode::NextMove, hostGame(2, 2)));
    ASSERT_TRUE(view.aiming);
    view.notices.clear();

    handler.leave();
    EXPECT_EQ(view.sent.last(), QByteArray("004-999:Bye"));
    const qsizetype sent = view.sent.size();
    const QString status = view.status;

    handler.read("001:4,2" + stateMessage(HostCode::GameOver, hostGame(2, 1)) + "050:Ben: hallo");
    handler.start();
    handler.fire(QStringLiteral("45"), QStringLiteral("70"));
    handler.chat(QStringLiteral("noch da?"));
    handler.leave();
    handler.hostLost();
    EXPECT_EQ(view.sent.size(), sent);
    EXPECT_EQ(view.notices, QStringList());
    EXPECT_EQ(view.chat, QStringList());
    EXPECT_EQ(view.status, status);
    EXPECT_FALSE(handler.isHostLost());
}

// The host's line with the rejoin token is kept and not shown; on the next connection the
// token goes back first, then the nick name; a host that never gave one gets only the name.
TEST(HeadlessHandler, KeepsTheRejoinTokenUnshownAndPresentsItWhenComingBack)
{
    TReportedErrors errors;
    TRecordingView view;
    TClientHandler handler(view, nullptr);
    handler.read("001:4,2");
    EXPECT_EQ(view.sent, QList<QByteArray>{"004-001:Robo"});
    EXPECT_EQ(handler.rejoinToken(), std::nullopt);
    handler.read("050:" + rejoinTokenLine(0xfeedface12345678));
    handler.read("050:Ben: hallo");
    EXPECT_EQ(view.chat, QStringList{QStringLiteral("Ben: hallo")});
    EXPECT_EQ(handler.rejoinToken(), std::uint64_t{0xfeedface12345678});

    handler.hostLost();
    handler.connectionOpened();
    view.sent.clear();
    handler.read("999:9,5");
    EXPECT_EQ(view.sent, (QList<QByteArray>{"009-050:" + rejoinTokenLine(0xfeedface12345678), "009-002:Robo"}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
} // namespace krachberg::test
