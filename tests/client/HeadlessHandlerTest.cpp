#include "client/ClientHandler.h"

#include "tests/client/PlayerWindowFixture.h"
#include "toolkit/ErrorReport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

// A player without a window: what a computer player sees of the game.
class TRecordingView : public TClientView {
public:
    void showStart(bool visible) override { start = visible; }
    void showAiming(bool visible) override { aiming = visible; }
    void setStatusText(const QString& text) override { status = text; }
    void appendChatLine(const QString& line) override { chat << line; }
    QString nickName() const override { return QStringLiteral("Robo"); }
    void send(const QByteArray& message) override { sent << message; }

    bool start = true;
    bool aiming = false;
    QString status;
    QStringList chat;
    QList<QByteArray> sent;
};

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
    SetErrorSink([](const QString&) {});
    TRecordingView view;
    TClientHandler handler(view, nullptr);

    handler.read(stateMessage(HostCode::InviteToStart, hostGame(2, 1)));
    ASSERT_TRUE(view.start);
    handler.start();
    EXPECT_EQ(view.sent, QList<QByteArray>());

    handler.read("001:5,0");
    handler.start();
    EXPECT_EQ(view.sent, (QList<QByteArray>{"005-001:Robo", "005-010:0"}));
    SetErrorSink(nullptr);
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
    damaged.Players[2].Damage = 100;
    const TCase cases[] = {
        {"welcome to another slot", "001:4,1", false},
        {"welcome to no slot", "001:4,0", false},
        {"welcome to the same slot", "001:4,2", true},
        {"new landscape, turn elsewhere", stateMessage(HostCode::NewLandscape, hostGame(2, 1)), false},
        {"new landscape, gun out", stateMessage(HostCode::NewLandscape, damaged), false},
        {"new landscape, same turn", stateMessage(HostCode::NewLandscape, hostGame(2, 2)), true},
    };
    SetErrorSink([](const QString&) {});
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
    SetErrorSink(nullptr);
}

} // namespace
} // namespace krachberg::test
