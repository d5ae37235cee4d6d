#include "client/PlayerSession.h"

#include "protocol/RejoinToken.h"

#include "tests/support/PlayerWindowFixture.h"
#include "tests/support/RecordingPlayer.h"
#include "toolkit/ErrorReport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

TEST(HeadlessHandler, PlaysAMoveWithoutAnythingToDrawOn)
{
    TReportedErrors errors;
    TRecordingPlayer player;

    player.read("001:4,2");
    EXPECT_EQ(player.sent, QList<QByteArray>{"004-001:Robo"});

    const TSpiel game = hostGame(2, 2);
    player.read(stateMessage(THostCode::NextMove, game));
    EXPECT_TRUE(player.aiming);
    EXPECT_TRUE(player.mayFire());

    player.drawPreview(QStringLiteral("45"), QStringLiteral("70"));
    player.fire(QStringLiteral("45"), QStringLiteral("70"));
    EXPECT_FALSE(player.aiming);
    EXPECT_EQ(player.sent.last(), QByteArray("004-020:2,45,70"));
    TSpiel expected = game;
    expected.Fire(MakeShot(2, 45, 70, game.Wind));
    EXPECT_EQ(player.Spiel().StateToString(), expected.StateToString());

    // A faulty message is reported after it was handled, and the player plays on.
    player.read("5o:oops");
    player.read("050:Ben: gut");
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("'5o:' is not a valid integer value")});
    EXPECT_EQ(player.chatLines, QStringList{QStringLiteral("Ben: gut")});
}

// Found by fuzzing: a host that invites to start before it welcomed shows "Start", but the
// player has no slot yet and no id the host could match, so pressing it sends nothing. After
// the welcome it names the slot the welcome gave.
TEST(HeadlessHandler, StartBeforeTheWelcomeSendsNothing)
{
    TReportedErrors errors;
    TRecordingPlayer player;

    player.read(stateMessage(THostCode::InviteToStart, hostGame(2, 1)));
    ASSERT_TRUE(player.startShown);
    player.start();
    EXPECT_EQ(player.sent, QList<QByteArray>());

    player.read("001:5,0");
    player.start();
    EXPECT_EQ(player.sent, (QList<QByteArray>{"005-001:Robo", "005-010:0"}));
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
        {"new landscape, turn elsewhere", stateMessage(THostCode::NewLandscape, hostGame(2, 1)), false},
        {"new landscape, gun out", stateMessage(THostCode::NewLandscape, damaged), false},
        {"new landscape, same turn", stateMessage(THostCode::NewLandscape, hostGame(2, 2)), true},
    };
    TReportedErrors errors;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingPlayer player;
        player.read("001:4,2");
        player.read(stateMessage(THostCode::NextMove, hostGame(2, 2)));
        ASSERT_TRUE(player.aiming);
        player.read(c.message);
        EXPECT_EQ(player.aiming, c.aiming);
        EXPECT_EQ(player.State(), c.aiming ? TPlayState::MayFire : TPlayState::Waiting);
        EXPECT_EQ(player.mayFire(), c.aiming);
    }
}

// A view that plays by itself learns from the handler what it handled, once the handler has
// shown and sent all it does for the message; a message that failed, a chat line and a new
// landscape tell it nothing.
TEST(HeadlessHandler, TellsItsViewWhatItHandledAfterItsWholeReaction)
{
    TReportedErrors errors;
    TRecordingPlayer player;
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
        {"waiting for players", stateMessage(THostCode::WaitForPlayers, hostGame(1, 0)),
         {"waitingForPlayers: Warten auf Mitspieler..., start 0, aiming 0, sent 3"}},
        {"invitation", stateMessage(THostCode::InviteToStart, hostGame(2, 0)),
         {"invitedToStart: Bitte starten Sie das Spiel, start 1, aiming 0, sent 3"}},
        {"started by another", "004:Ben", {"gameStarted: Spiel wurde gestartet von Ben, start 0, aiming 0, sent 3"}},
        {"own move", stateMessage(THostCode::NextMove, hostGame(2, 2)),
         {"nextMove: Machen Sie Ihren Zug..., start 0, aiming 1, sent 3"}},
        {"other's move", stateMessage(THostCode::NextMove, hostGame(2, 1)),
         {"nextMove: Mitspieler macht seinen Zug..., start 0, aiming 0, sent 3"}},
        {"game over", stateMessage(THostCode::GameOver, hostGame(2, 1)),
         {"gameOver: Spielende ist erreicht. Starten Sie ein neues Spiel., start 1, aiming 0, sent 3"}},
        {"chat", "050:Ben: hallo", {}},
        {"new landscape", stateMessage(THostCode::NewLandscape, hostGame(2, 1)), {}},
        {"welcome with a faulty slot", "001:7,x", {}},
        {"unknown code", "123:was", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        player.notices.clear();
        player.read(c.message);
        EXPECT_EQ(player.notices, c.notices);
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
        TRecordingPlayer player;
        EXPECT_EQ(player.ownSlot(), 0);
        player.read("001:5,2");
        ASSERT_EQ(player.ownSlot(), 2);
        player.read(c.welcome);
        EXPECT_EQ(player.PlayerNo(), c.PlayerNo);
        EXPECT_EQ(player.ownSlot(), c.ownSlot);
        // A further good welcome gives its slot again.
        player.read("001:5,4");
        EXPECT_EQ(player.ownSlot(), 4);
    }
    QCoreApplication::processEvents();
    errors.clear();
}

// After the farewell the handler sends nothing and takes nothing, and the end of the
// connection that follows is the player's own doing, no lost host.
TEST(HeadlessHandler, TakesAndSendsNothingAfterTheFarewell)
{
    TRecordingPlayer player;
    player.read("001:4,2");
    player.read(stateMessage(THostCode::NextMove, hostGame(2, 2)));
    ASSERT_TRUE(player.aiming);
    player.notices.clear();

    player.leave();
    EXPECT_EQ(player.sent.last(), QByteArray("004-999:Bye"));
    const qsizetype sent = player.sent.size();
    const QString status = player.status;

    player.read("001:4,2" + stateMessage(THostCode::GameOver, hostGame(2, 1)) + "050:Ben: hallo");
    player.start();
    player.fire(QStringLiteral("45"), QStringLiteral("70"));
    player.chat(QStringLiteral("noch da?"));
    player.leave();
    player.hostLost();
    EXPECT_EQ(player.sent.size(), sent);
    EXPECT_EQ(player.notices, QStringList());
    EXPECT_EQ(player.chatLines, QStringList());
    EXPECT_EQ(player.status, status);
    EXPECT_FALSE(player.isHostLost());
}

// The host's line with the rejoin token is kept and not shown; on the next connection the
// token goes back first, then the nick name; a host that never gave one gets only the name.
TEST(HeadlessHandler, KeepsTheRejoinTokenUnshownAndPresentsItWhenComingBack)
{
    TReportedErrors errors;
    TRecordingPlayer player;
    player.read("001:4,2");
    EXPECT_EQ(player.sent, QList<QByteArray>{"004-001:Robo"});
    EXPECT_EQ(player.session.rejoinToken(), std::nullopt);
    player.read("050:" + rejoinTokenLine(0xfeedface12345678));
    player.read("050:Ben: hallo");
    EXPECT_EQ(player.chatLines, QStringList{QStringLiteral("Ben: hallo")});
    EXPECT_EQ(player.session.rejoinToken(), std::uint64_t{0xfeedface12345678});

    player.hostLost();
    player.connectionOpened();
    player.sent.clear();
    player.read("999:9,5");
    EXPECT_EQ(player.sent, (QList<QByteArray>{"009-050:" + rejoinTokenLine(0xfeedface12345678), "009-002:Robo"}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
} // namespace krachberg::test
