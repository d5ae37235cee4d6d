// The player's rules, driven on the session alone: no socket, no window, and time passes only
// when the test passes it.

#include "client/PlayerSession.h"

#include "protocol/Messages.h"
#include "protocol/TurnAnnouncement.h"
#include "protocol/Wire.h"
#include "tests/support/PlayerWindowFixture.h"
#include "tests/support/RecordingPlayer.h"
#include "tests/support/ShotAt.h"

#include <gtest/gtest.h>

#include <vector>

namespace krachberg::test {
namespace {

QByteArray announcement(std::int32_t seconds)
{
    return hostMessage(THostCode::Chat, toWire(QStringLiteral("%1: ").arg(QLatin1String(HostNick)) + turnTimeAnnouncement(seconds)));
}

TSpiel withTurn(TSpiel game, std::int32_t turn)
{
    game.Turn = turn;
    return game;
}

// Slot 1 of three, welcomed.
class PlayerSessionTest : public testing::Test {
protected:
    void SetUp() override { m_player.read("001:4,1"); }

    void move(const TSpiel& game) { m_player.read(stateMessage(THostCode::NextMove, game)); }

    TRecordingPlayer m_player;
    TSpiel m_game = hostGame(3, 1);
};

// A turn is new when the move before did not give it. Firing together the own shot ends the
// turn, so the next state that lets the player fire gives a new one; taking turns the same turn
// told again after the shot (another player left meanwhile) is still the same.
TEST_F(PlayerSessionTest, ATurnIsNewOnlyWhenTheMoveBeforeDidNotGiveIt)
{
    struct TCase {
        const char* what;
        TGameMode mode;
        bool fireBetween;
        std::int32_t newTurns;
    };
    const TCase cases[] = {
        {"taking turns, told twice", TGameMode::TakeTurns, false, 1},
        {"taking turns, told again after the shot", TGameMode::TakeTurns, true, 1},
        {"firing together, told twice", TGameMode::FireTogether, false, 1},
        {"firing together, the next state after the shot", TGameMode::FireTogether, true, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingPlayer player;
        player.read("001:4,1");
        TSpiel game = hostGame(3, c.mode == TGameMode::TakeTurns ? 1 : 0, c.mode);
        player.read(stateMessage(THostCode::NextMove, game));
        EXPECT_EQ(player.newTurns, 1);
        EXPECT_EQ(player.sounds, std::vector<TSound>{TSound::OwnTurn});
        if (c.fireBetween)
            player.fire(QStringLiteral("45"), QStringLiteral("50"));
        player.read(stateMessage(THostCode::NextMove, game));
        EXPECT_TRUE(player.aiming);
        EXPECT_EQ(player.newTurns, c.newTurns);
    }
}

TEST_F(PlayerSessionTest, TheTurnComesBackAsANewOneAfterAnotherPlayersMove)
{
    move(m_game);
    move(withTurn(m_game, 2));
    EXPECT_FALSE(m_player.aiming);
    move(m_game);
    EXPECT_EQ(m_player.newTurns, 2);
    m_player.read(stateMessage(THostCode::GameOver, m_game));
    m_player.read(stateMessage(THostCode::NextMove, m_game));
    EXPECT_EQ(m_player.newTurns, 3) << "a game over ends the turn";
}

// The host's announcement sets the limit; each own turn then counts it down a second at a
// time, the last ten ticking, and the count ends at 0 with no more wake-ups.
TEST_F(PlayerSessionTest, TheOwnTurnCountsDownTheAnnouncedTimeSecondBySecond)
{
    m_player.read(announcement(12));
    EXPECT_EQ(m_player.session.turnLimit(), 12);
    EXPECT_EQ(m_player.countdown, 0) << "nobody's turn yet";
    move(m_game);
    EXPECT_EQ(m_player.countdown, 12);
    EXPECT_EQ(m_player.wakeUp, 1000);
    m_player.connectionOpened();
    EXPECT_EQ(m_player.wakeUp, 1000) << "a call that changes nothing still names the wake-up";

    m_player.sounds.clear();
    m_player.passTime(999);
    EXPECT_EQ(m_player.countdown, 12);
    m_player.passTime(1);
    EXPECT_EQ(m_player.countdown, 11);
    m_player.passTime(10 * 1000);
    EXPECT_EQ(m_player.countdown, 1);
    EXPECT_EQ(m_player.countdowns, (std::vector<std::int32_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(m_player.sounds, std::vector<TSound>(10, TSound::Tick));
    m_player.passTime(1000);
    EXPECT_EQ(m_player.countdown, 0);
    EXPECT_EQ(m_player.wakeUp, std::nullopt);
    EXPECT_TRUE(m_player.aiming) << "the host decides when the turn is over";
}

TEST_F(PlayerSessionTest, TheCountdownEndsWithTheTurnAndStartsOnlyForAnOwnTurnTakingTurns)
{
    m_player.read(announcement(30));
    move(m_game);
    m_player.passTime(5000);
    ASSERT_EQ(m_player.countdown, 25);
    m_player.fire(QStringLiteral("45"), QStringLiteral("50"));
    EXPECT_EQ(m_player.countdown, 0) << "the shot ends the count";
    EXPECT_EQ(m_player.wakeUp, std::nullopt);

    move(withTurn(m_game, 2));
    EXPECT_EQ(m_player.countdown, 0);
    move(m_game);
    EXPECT_EQ(m_player.countdown, 30) << "a new turn counts the whole time";
    move(withTurn(m_game, 3));
    EXPECT_EQ(m_player.countdown, 0) << "the turn passed on";

    move(hostGame(3, 0, TGameMode::FireTogether));
    EXPECT_TRUE(m_player.aiming);
    EXPECT_EQ(m_player.countdown, 0) << "firing together no clock runs";
}

// The first player on turn learns the limit only after the state that starts the game.
TEST_F(PlayerSessionTest, AnAnnouncementDuringTheOwnTurnStartsTheCount)
{
    move(m_game);
    m_player.passTime(2500);
    m_player.read(announcement(1));
    EXPECT_EQ(m_player.session.turnLimit(), 1);
    EXPECT_EQ(m_player.countdown, 1);
    m_player.read(hostMessage(THostCode::Chat, "Ben: Jeder Zug hat 5 Sekunden. Wer länger braucht, wird übersprungen."));
    EXPECT_EQ(m_player.session.turnLimit(), 1) << "only the host's own line counts";
    m_player.passTime(1000);
    EXPECT_EQ(m_player.countdown, 0);
}

// After a lost connection the player tries every 3 seconds, first after one interval, each
// attempt given up for the next, until 90 seconds have passed.
TEST_F(PlayerSessionTest, ComesBackEveryThreeSecondsForNinetySeconds)
{
    m_player.hostLost();
    EXPECT_TRUE(m_player.reconnectShown);
    EXPECT_EQ(m_player.status, QString::fromUtf8(HostLostNotice));
    EXPECT_TRUE(m_player.connects.empty());
    m_player.passTime(ReconnectWindowMs + ReconnectIntervalMs);

    std::vector<TPlayerTime> every3s;
    for (TPlayerTime at = ReconnectIntervalMs; at < ReconnectWindowMs; at += ReconnectIntervalMs)
        every3s.push_back(at);
    EXPECT_EQ(m_player.connects, every3s);
    EXPECT_EQ(m_player.session.reconnectAttempts(), 29);
    EXPECT_EQ(m_player.status, QString::fromUtf8(GaveUpNotice));
    EXPECT_TRUE(m_player.noReturn);
    EXPECT_FALSE(m_player.session.isReconnecting());
    EXPECT_EQ(m_player.wakeUp, std::nullopt);
    EXPECT_TRUE(m_player.reconnectShown) << "the button stays for one more try";
}

// Each failed attempt tells when the next one comes; the last of the window tells that it was
// the last. "Neu verbinden" tries at once and opens a new window.
TEST_F(PlayerSessionTest, AFailedAttemptTellsTheNextOneAndTheButtonTriesAtOnce)
{
    const QString attempt = QString::fromUtf8(ReconnectingNotice).arg(QLatin1String(TRecordingPlayer::Target));
    m_player.hostLost();
    m_player.passTime(ReconnectIntervalMs);
    EXPECT_EQ(m_player.status, attempt);
    m_player.passTime(800);
    m_player.connectFailed(TConnectFailure::NoAnswer);
    EXPECT_EQ(m_player.status, QStringLiteral("Verbindung zum Server beendet. Neuer Versuch in 3 Sekunden."));
    m_player.passTime(1500);
    m_player.connectFailed(TConnectFailure::Refused);
    EXPECT_EQ(m_player.status, QStringLiteral("Verbindung zum Server beendet. Neuer Versuch in 1 Sekunde."));

    m_player.passTime(ReconnectWindowMs - ReconnectIntervalMs + 500 - m_player.now);
    ASSERT_EQ(m_player.connects.back(), ReconnectWindowMs - ReconnectIntervalMs);
    m_player.connectFailed(TConnectFailure::Refused);
    EXPECT_EQ(m_player.status, QString::fromUtf8(GaveUpNotice));
    EXPECT_EQ(m_player.wakeUp, std::nullopt);

    m_player.passTime(60 * 1000);
    const std::int32_t attempts = m_player.session.reconnectAttempts();
    m_player.reconnectNow();
    EXPECT_EQ(m_player.connects.back(), m_player.now);
    EXPECT_EQ(m_player.session.reconnectAttempts(), attempts + 1);
    EXPECT_EQ(m_player.status, attempt);
    m_player.passTime(ReconnectIntervalMs);
    EXPECT_EQ(m_player.connects.back(), m_player.now) << "a new window from the button";

    m_player.connectionOpened();
    EXPECT_FALSE(m_player.reconnectShown);
    EXPECT_FALSE(m_player.session.isReconnecting());
    EXPECT_FALSE(m_player.isHostLost());
    const TPlayerTime back = m_player.now;
    m_player.passTime(10 * ReconnectIntervalMs);
    EXPECT_EQ(m_player.connects.back(), back) << "no attempt once back";
    m_player.read("001:9,1");
    EXPECT_EQ(m_player.sent.last(), QByteArray("009-001:Robo"));
}

TEST(PlayerSessionReconnect, NoAttemptAfterAFullHostTheFarewellOrWithoutAWindow)
{
    struct TCase {
        const char* what;
        QByteArray welcome;
        bool leave;
        std::int32_t windowMs;
    };
    const TCase cases[] = {
        {"full host", "001:4,-1", false, ReconnectWindowMs},
        {"farewell", "001:4,1", true, ReconnectWindowMs},
        {"no window", "001:4,1", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingPlayer player;
        player.session.setReconnectPlan({.intervalMs = ReconnectIntervalMs, .windowMs = c.windowMs, .giveUpWhenRefused = false});
        player.read(c.welcome);
        if (c.leave)
            player.leave();
        player.hostLost();
        player.passTime(ReconnectWindowMs);
        EXPECT_TRUE(player.noReturn);
        EXPECT_FALSE(player.reconnectShown);
        EXPECT_TRUE(player.connects.empty());
    }
}

// A computer player gives up on a refusing host at once: nobody listens there any more.
TEST(PlayerSessionReconnect, ARefusedAttemptEndsAComputerPlayer)
{
    TRecordingPlayer player;
    player.session.setReconnectPlan({.intervalMs = 100, .windowMs = 60 * 1000, .giveUpWhenRefused = true});
    player.read("001:4,1");
    player.hostLost();
    player.passTime(100);
    ASSERT_EQ(player.connects.size(), 1U);
    player.connectFailed(TConnectFailure::NoAnswer);
    EXPECT_FALSE(player.noReturn);
    player.passTime(100);
    player.connectFailed(TConnectFailure::Refused);
    EXPECT_TRUE(player.noReturn);
    EXPECT_EQ(player.status, QString::fromUtf8(GaveUpNotice));
}

// The host's state of a shot comes with the shot's flight from the state before; the own shot
// flies at once; a state that no shot leads to comes without one.
TEST_F(PlayerSessionTest, AShotStateComesWithItsFlight)
{
    move(withTurn(m_game, 2));
    const TSpiel before = m_player.Spiel();
    TSpiel after = before;
    const TShot shot = shotAt(after, 2, 3, 1);
    after.Fire(shot);
    after.Turn = 3;
    m_player.changes.clear();
    move(after);
    ASSERT_EQ(m_player.changes.size(), 1U);
    const player::TStateChanged& change = m_player.changes[0];
    ASSERT_TRUE(change.flight);
    EXPECT_EQ(change.flight->shot, shot);
    EXPECT_FALSE(change.flight->own);
    EXPECT_TRUE(change.flight->hits);
    EXPECT_EQ(change.before.StateToString(), before.StateToString());
    EXPECT_EQ(change.after.StateToString(), after.StateToString());

    m_player.changes.clear();
    move(withTurn(hostGame(3, 1), 1));
    ASSERT_EQ(m_player.changes.size(), 1U);
    EXPECT_FALSE(m_player.changes[0].flight) << "a new game is no shot's state";

    m_player.changes.clear();
    m_player.fire(QStringLiteral("60"), QStringLiteral("70"));
    ASSERT_EQ(m_player.changes.size(), 1U);
    ASSERT_TRUE(m_player.changes[0].flight);
    EXPECT_TRUE(m_player.changes[0].flight->own);
    EXPECT_EQ(m_player.changes[0].flight->shot, MakeShot(1, 60, 70, m_game.Wind));
}

// A computer player: aims where it is told, and waits the reaction time it is given.
class TFixedAim : public TAutoAim {
public:
    TShot aim(const TSpiel& spiel, std::int32_t slot) override { return MakeShot(slot, 120, 40, spiel.Wind); }
    std::int64_t reactionMs(TGameMode gameMode) override { return gameMode == TGameMode::FireTogether ? reaction : 0; }

    std::int64_t reaction = 0;
};

class PlayerSessionAutoTest : public testing::Test {
protected:
    void play(std::int32_t slot, std::int32_t games = 0)
    {
        m_player.session.setAutoPlay({.start = true, .delayMs = Delay, .games = games}, m_aim);
        m_player.read(welcomeMessage(slot));
        m_player.sent.clear();
    }

    static QByteArray welcomeMessage(std::int32_t slot) { return hostMessage(THostCode::Welcome, welcomePayload(4, slot)); }

    // Whether the next shot goes out exactly `waitMs` after now, and not before.
    ::testing::AssertionResult firesAfter(std::int64_t waitMs)
    {
        const qsizetype sent = m_player.sent.size();
        m_player.passTime(waitMs - 1);
        if (m_player.sent.size() != sent)
            return ::testing::AssertionFailure() << "fired early";
        m_player.passTime(1);
        if (m_player.sent.size() != sent + 1 || parsePlayerMessage(m_player.sent.last()).code != TPlayerCode::Shot)
            return ::testing::AssertionFailure() << "did not fire on time";
        return ::testing::AssertionSuccess();
    }

    static constexpr std::int32_t Delay = 1500;
    TFixedAim m_aim;
    TRecordingPlayer m_player;
};

// Invited, each computer player asks to start after the delay and 250 ms for every slot before
// its own, once; the game begun by another meanwhile leaves it silent.
TEST_F(PlayerSessionAutoTest, StartsAfterTheDelayStaggeredBySlot)
{
    for (std::int32_t slot : {1, 3}) {
        SCOPED_TRACE(slot);
        TRecordingPlayer player;
        player.session.setAutoPlay({.start = true, .delayMs = Delay, .games = 0}, m_aim);
        player.read(welcomeMessage(slot));
        player.read(stateMessage(THostCode::InviteToStart, hostGame(3, 0)));
        const std::int64_t due = Delay + StartStaggerMs * (slot - 1);
        EXPECT_EQ(player.wakeUp, due);
        player.passTime(due - 1);
        EXPECT_EQ(player.sent.size(), 1) << "only the nick name so far";
        player.passTime(1);
        EXPECT_EQ(player.sent.last(), playerMessage("004-", TPlayerCode::Start, QByteArray::number(slot)));
        player.read(stateMessage(THostCode::InviteToStart, hostGame(3, 0)));
        player.passTime(10 * Delay);
        EXPECT_EQ(player.sent.size(), 2) << "an invitation crossing the start is the same one";
    }

    play(2);
    m_player.read(stateMessage(THostCode::InviteToStart, hostGame(3, 0)));
    m_player.read(stateMessage(THostCode::NextMove, hostGame(3, 1)));
    m_player.passTime(10 * Delay);
    EXPECT_TRUE(m_player.sent.isEmpty()) << "another player started first";
}

TEST_F(PlayerSessionAutoTest, FiresAfterItsDelayOncePerTurn)
{
    play(2);
    TSpiel game = hostGame(3, 2);
    // Another's shot was the last: the state told again does not bring the own one back.
    game.LastShot = MakeShot(1, 100, 40, game.Wind);
    m_player.read(stateMessage(THostCode::NextMove, game));
    EXPECT_EQ(m_player.session.plannedFireWaitMs(), Delay);
    ASSERT_TRUE(firesAfter(Delay));
    EXPECT_EQ(m_player.sent.last(), QByteArray("004-020:2,120,40"));
    EXPECT_EQ(m_player.log.last(), QStringLiteral("shot: slot 2, angle 120, speed 40"));
    m_player.read(stateMessage(THostCode::NextMove, game));
    m_player.passTime(10 * Delay);
    EXPECT_EQ(m_player.sent.size(), 1) << "the same turn told again";

    m_player.read(stateMessage(THostCode::NextMove, withTurn(game, 3)));
    m_player.read(stateMessage(THostCode::NextMove, game));
    ASSERT_TRUE(firesAfter(Delay)) << "a turn given anew";
}

// Firing together a reaction time longer than the delay holds the shot back; the next shot
// waits until the own one came back.
TEST_F(PlayerSessionAutoTest, FiringTogetherItWaitsTheReactionTimeAndItsShotComingBack)
{
    m_aim.reaction = 4000;
    play(1);
    TSpiel game = hostGame(3, 0, TGameMode::FireTogether);
    m_player.read(stateMessage(THostCode::NextMove, game));
    EXPECT_EQ(m_player.session.plannedFireWaitMs(), 4000);
    ASSERT_TRUE(firesAfter(4000));

    TSpiel others = game;
    others.Fire(MakeShot(2, 90, 30, game.Wind));
    m_player.read(stateMessage(THostCode::NextMove, others));
    m_player.passTime(10 * 4000);
    EXPECT_EQ(m_player.sent.size(), 1) << "its own shot is not back";
    TSpiel back = others;
    back.Fire(MakeShot(1, 120, 40, game.Wind));
    m_player.read(stateMessage(THostCode::NextMove, back));
    ASSERT_TRUE(firesAfter(4000));
}

// After its last game it says farewell and closes; earlier game overs start the next game.
TEST_F(PlayerSessionAutoTest, LeavesAfterItsGamesAndStartsTheNextBefore)
{
    play(1, 2);
    const TSpiel game = hostGame(3, 2);
    for (std::int32_t played = 1; played <= 2; ++played) {
        SCOPED_TRACE(played);
        m_player.read(stateMessage(THostCode::NextMove, game));
        m_player.read(stateMessage(THostCode::GameOver, game));
        EXPECT_EQ(m_player.session.gamesPlayed(), played);
    }
    ASSERT_EQ(m_player.sent.size(), 1);
    EXPECT_EQ(m_player.sent.last(), QByteArray("004-999:Bye"));
    EXPECT_TRUE(m_player.closed);
    EXPECT_EQ(m_player.log.last(), QStringLiteral("leave after 2 games"));

    TRecordingPlayer next;
    next.session.setAutoPlay({.start = true, .delayMs = Delay, .games = 2}, m_aim);
    next.read(welcomeMessage(1));
    next.read(stateMessage(THostCode::NextMove, game));
    next.read(stateMessage(THostCode::GameOver, game));
    next.passTime(Delay);
    EXPECT_EQ(next.sent.last(), QByteArray("004-010:1")) << "the next game after the first";
}

} // namespace
} // namespace krachberg::test
