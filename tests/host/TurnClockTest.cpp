/*
 * Tests the time limit on a turn: first the texts and the clock alone, then a session whose
 * clients send raw messages and read the answers. The session tests set the limit before the
 * players join, and then take each client's messages in the order they come, so one left untaken
 * would meet the next expectation. Times are compared exactly against the session time in m_now.
 * That nothing was sent is shown by letting time pass and then checking that no message comes
 * ahead of a chat line.
 */
#include "SessionFixture.h"

#include "host/TurnClock.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"

using namespace krachberg;

namespace {

// Both indexes count from the start of the state, behind the four characters of the code, so the
// slot on turn is byte 244 of the whole message.
constexpr int TurnByte = 240;
constexpr int LastShotPlayerByte = 241;

// Reads one byte of the state as a number from 0 to 255. It does not check the length, so callers
// first make sure that they hold a whole state message.
std::uint8_t byte(const QByteArray& message, int stateIndex)
{
    return static_cast<std::uint8_t>(message.at(4 + stateIndex));
}

QByteArray hostChat(const QString& text)
{
    // The text is encoded for the wire before it is compared, because a letter such as ü is a
    // single byte in Windows-1252 but two in UTF-8.
    return hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: ") + text));
}

// A "005:" whose turn is that slot.
::testing::AssertionResult isTurnOf(const QByteArray& message, int slot)
{
    // The length is checked before byte() reads at a fixed index; a chat line that came instead is
    // reported with its first 60 bytes.
    if (message.size() != StateMessageLength || !message.startsWith("005:"))
        return ::testing::AssertionFailure() << "no next move: " << message.left(60).toStdString();
    if (byte(message, TurnByte) != slot)
        return ::testing::AssertionFailure() << "turn " << int(byte(message, TurnByte)) << ", not " << slot;
    return ::testing::AssertionSuccess();
}

class TurnClockTest : public HostTest {
protected:
    // Both take the same message next.
    QByteArray nextOfBoth(TSessionClient& a, TSessionClient& b)
    {
        // A difference is recorded but does not end the test, and the caller goes on with the
        // message of the first client.
        const QByteArray message = a.next();
        EXPECT_EQ(b.next(), message);
        return message;
    }

    // Past this, a clock of one second has warned or skipped if it was going to; what it
    // sent is then ahead of the next chat line.
    void letAClockOfOneSecondRunOut() { passTime(1500); }
};

} // namespace

// The warning is given in milliseconds, the announcement in whole seconds. Only exactly one second
// takes the singular: 1000 gives "1 Sekunde", while 500 gives "0,5 Sekunden", with a decimal
// comma.
TEST(TurnClockTexts, AreGermanAndCountTheSecondsRight)
{
    EXPECT_EQ(turnTimeAnnouncement(60), QStringLiteral("Jeder Zug hat 60 Sekunden. Wer länger braucht, wird übersprungen."));
    EXPECT_EQ(turnTimeAnnouncement(1), QStringLiteral("Jeder Zug hat 1 Sekunde. Wer länger braucht, wird übersprungen."));
    EXPECT_EQ(turnTimeWarning(QStringLiteral("Anna"), 10000), QStringLiteral("Anna, noch 10 Sekunden für Ihren Schuss!"));
    EXPECT_EQ(turnTimeWarning(QStringLiteral("Anna"), 1000), QStringLiteral("Anna, noch 1 Sekunde für Ihren Schuss!"));
    EXPECT_EQ(turnTimeWarning(QStringLiteral("Anna"), 500), QStringLiteral("Anna, noch 0,5 Sekunden für Ihren Schuss!"));
    EXPECT_EQ(turnTimeWarning(QStringLiteral("Anna"), 2500), QStringLiteral("Anna, noch 2,5 Sekunden für Ihren Schuss!"));
    EXPECT_EQ(skipNotice(QStringLiteral("Jürgen")), QStringLiteral("Jürgen hat zu lange gebraucht und wird übersprungen."));
    // Each text fits Windows-1252 as it is.
    for (const QString& text : {turnTimeAnnouncement(60), turnTimeWarning(QStringLiteral("A"), 500), skipNotice(QStringLiteral("A"))})
        EXPECT_EQ(fromWire(toWire(text)), text);
}

TEST(TurnClock, WarnsTenSecondsBeforeTheEndOrAtHalfTime)
{
    TTurnClock clock;
    // Limit in seconds, then the milliseconds left at the warning. Above ten seconds the warning
    // leaves 10000, so with a limit of 11 it comes after one second; from ten down it leaves half,
    // so 10 gives 5000 and 3 gives 1500.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{60, 10000}, {11, 10000}, {10, 5000}, {3, 1500}, {1, 500}};
    for (const auto& [limit, left] : cases) {
        SCOPED_TRACE(limit);
        clock.setLimit(limit);
        EXPECT_EQ(clock.warningLeftMs(), left);
    }
    // A negative limit counts as off, and starting the clock then has no effect: it neither runs
    // nor has a next due time.
    clock.setLimit(-5);
    EXPECT_FALSE(clock.isOn());
    clock.start(1, 0);
    EXPECT_FALSE(clock.isRunning()) << "a clock that is off does not run";
    EXPECT_FALSE(clock.nextDue());
    // A limit above the maximum is cut down to it rather than refused.
    clock.setLimit(MaxTurnTimeS + 1);
    EXPECT_EQ(clock.limit(), MaxTurnTimeS);
}

// Anna never fires: she is warned at half time, skipped at the end, and her late shot is not
// fired. Ben fires in time, which stops his clock; Anna's next turn has the whole time again.
TEST_F(TurnClockTest, APlayerWhoDoesNotFireIsWarnedSkippedAndHerLateShotIsNotFired)
{
    constexpr int LimitMs = 2000;
    setTurnTime(LimitMs / 1000);
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);

    // Taken before the start message, so the warning is expected at 1000 ms and the skip at 2000
    // ms from here.
    TSessionTime clock = m_now;
    a->send("001-010:1");
    EXPECT_TRUE(isTurnOf(nextOfBoth(*a, *b), 1));
    EXPECT_EQ(nextOfBoth(*a, *b), hostChat(QStringLiteral("Jeder Zug hat 2 Sekunden. Wer länger braucht, wird übersprungen.")));
    EXPECT_EQ(nextOfBoth(*a, *b), hostChat(QStringLiteral("Anna, noch 1 Sekunde für Ihren Schuss!")));
    EXPECT_EQ(m_now - clock, LimitMs / 2);
    // The skip sends the new state first and the chat line about it second, so the state has to be
    // taken before the notice.
    const QByteArray skipped = nextOfBoth(*a, *b);
    EXPECT_EQ(m_now - clock, LimitMs);
    EXPECT_TRUE(isTurnOf(skipped, 2));
    EXPECT_EQ(byte(skipped, LastShotPlayerByte), 0) << "nobody fired";
    EXPECT_EQ(nextOfBoth(*a, *b), hostChat(QStringLiteral("Anna hat zu lange gebraucht und wird übersprungen.")));
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("skip: slot 1 (Anna), 2 s are over")));
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("next turn: slot 2, wind %1").arg(m_session.spiel().Wind)));

    // Too late: had it been fired, a new state would come before Ben's warning.
    a->send("001-020:1,45,50");
    EXPECT_EQ(nextOfBoth(*a, *b), hostChat(QStringLiteral("Ben, noch 1 Sekunde für Ihren Schuss!")));
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("shot 1: slot 1 out of turn, not fired")));
    // Still 0, so the late shot left no trace in the game either.
    EXPECT_EQ(m_session.spiel().LastShot.Player, 0);

    b->send("002-020:2,45,50");
    const QByteArray shot = nextOfBoth(*a, *b);
    // Measured anew from Ben's shot, which is where Anna's second turn begins.
    clock = m_now;
    EXPECT_TRUE(isTurnOf(shot, 1));
    EXPECT_EQ(byte(shot, LastShotPlayerByte), 2);
    // Anna's clock starts afresh, with half the time: she was skipped and has not fired since.
    // Ben's, stopped by his shot, skips nobody.
    EXPECT_EQ(nextOfBoth(*a, *b), hostChat(QStringLiteral("Anna, noch 0,5 Sekunden für Ihren Schuss!")));
    EXPECT_TRUE(isTurnOf(nextOfBoth(*a, *b), 2));
    // Her limit is now 1000 ms instead of 2000: the warning comes with 500 left and the turn
    // passes to Ben at 1000.
    EXPECT_EQ(m_now - clock, LimitMs / 2);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("skip: slot 2")).size(), 0);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(TurnClockTest, TheLeaveOfThePlayerOnTurnGivesTheNextOneTheWholeTime)
{
    constexpr int LimitMs = 2000;
    setTurnTime(LimitMs / 1000);
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    auto c = join("Carl");
    // Carl's joining sends a fresh invitation to all three, which must be taken here or it would
    // stand in front of the first turn.
    EXPECT_TRUE(nextIsState(*a, THostCode::InviteToStart));
    EXPECT_TRUE(nextIsState(*b, THostCode::InviteToStart));
    EXPECT_TRUE(nextIsState(*c, THostCode::InviteToStart));

    b->send("002-010:2");
    // The start gives the turn to Ben in slot 2, and each client gets the state and then the
    // announcement.
    for (TSessionClient* client : {a.get(), b.get(), c.get()}) {
        EXPECT_TRUE(isTurnOf(client->next(), 2));
        EXPECT_TRUE(client->next().startsWith("050:Krachberg: Jeder Zug"));
    }
    b->send("002-999:Bye");
    // Measured from the leave: Carl is warned with 1000 ms left and skipped after the full 2000.
    // The turn then goes from slot 3 round to slot 1.
    TSessionTime clock = m_now;
    EXPECT_TRUE(isTurnOf(nextOfBoth(*a, *c), 3));
    EXPECT_EQ(nextOfBoth(*a, *c), hostChat(QStringLiteral("Carl, noch 1 Sekunde für Ihren Schuss!")));
    EXPECT_TRUE(isTurnOf(nextOfBoth(*a, *c), 1));
    EXPECT_EQ(m_now - clock, LimitMs);
    EXPECT_EQ(nextOfBoth(*a, *c), hostChat(QStringLiteral("Carl hat zu lange gebraucht und wird übersprungen.")));
    EXPECT_TRUE(m_view.log.filter(QStringLiteral("skip: slot 2")).isEmpty()) << "the leaver was not skipped";
}

TEST_F(TurnClockTest, TheEndOfAGameStopsTheClock)
{
    setTurnTime(1);
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1");
    EXPECT_TRUE(isTurnOf(nextOfBoth(*a, *b), 1));
    EXPECT_TRUE(nextOfBoth(*a, *b).startsWith("050:Krachberg: Jeder Zug hat 1 Sekunde."));
    // Without wind, a shell fired straight up at no speed comes down on its own gun.
    game().Players[1].Damage = 95;
    game().Wind = 0;
    // Anna hits herself with her damage already at 95, which ends the game with Ben as the winner
    // while a turn clock had been running.
    a->send("001-020:1,90,0");
    EXPECT_TRUE(nextIsState(*a, THostCode::GameOver));
    EXPECT_TRUE(nextIsState(*b, THostCode::GameOver));
    EXPECT_TRUE(nextOfBoth(*a, *b).startsWith("050:Krachberg: Ben hat gewonnen."));
    // With a limit of one second the warning would be due after 500 ms and the skip after 1000,
    // both within the 1500 that pass here.
    letAClockOfOneSecondRunOut();
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()})) << "no warning, no skip after the end";
}

TEST_F(TurnClockTest, OffOrFiringTogetherEveryShotFiresAndNothingIsAnnounced)
{
    for (const TGameMode mode : {TGameMode::TakeTurns, TGameMode::FireTogether}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Two ways to have no clock: taking turns with a limit of 0, and firing together, where a
        // limit of one second is set but must have no effect.
        setTurnTime(mode == TGameMode::TakeTurns ? 0 : 1);
        game().GameMode = mode;
        std::unique_ptr<TSessionClient> a, b;
        joinTwo(a, b);
        // Both rounds build their messages from the prefix each client holds, since the players
        // join anew in the second round.
        a->send(playerMessage(a->Prefix, TPlayerCode::Start, "1"));
        EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
        EXPECT_TRUE(nextIsState(*b, THostCode::NextMove));
        // Ben's shot is out of turn when taking turns, and fires all the same.
        b->send(playerMessage(b->Prefix, TPlayerCode::Shot, "2,45,50"));
        EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
        EXPECT_TRUE(nextIsState(*b, THostCode::NextMove));
        // Shows that the state just received came from Ben's shot, although Anna had started the
        // game.
        EXPECT_EQ(m_session.spiel().LastShot.Player, 2);
        letAClockOfOneSecondRunOut();
        EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()})) << "no announcement, no warning, no skip";
        a->send(playerMessage(a->Prefix, TPlayerCode::Leave, "Bye"));
        b->send(playerMessage(b->Prefix, TPlayerCode::Leave, "Bye"));
        // The next round needs an empty session, so that Ben gets slot 2 again, which his shot
        // names; going on with players left over would make no sense.
        ASSERT_EQ(m_session.clients().Count, 0);
    }
}

// Off, the clock stops where it runs: the player on turn is neither warned nor skipped.
TEST_F(TurnClockTest, TurningTheClockOffStopsARunningClock)
{
    setTurnTime(2);
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1");
    EXPECT_TRUE(isTurnOf(nextOfBoth(*a, *b), 1));
    EXPECT_TRUE(nextOfBoth(*a, *b).startsWith("050:Krachberg: Jeder Zug hat 2 Sekunden."));
    // The running clock has asked for a wake-up; this makes sure that its absence after switching
    // off means something.
    ASSERT_TRUE(m_session.nextWake());
    setTurnTime(0);
    EXPECT_EQ(m_session.nextWake(), std::nullopt);
    // More than twice the old limit of 2 s, so both a warning and a skip would have come by now.
    passTime(5000);
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()})) << "no warning, no skip";
    EXPECT_EQ(m_session.spiel().Turn, 1);
}
