/*
 * Checks how a player window draws its player's attention: sounds, the countdown of the own turn
 * and the request for attention when another window is active. Host messages drive the window, a
 * recorder takes the place of the sound output, and time is a number that the tests move by hand.
 * The order of steps matters: the recorder is cleared before the step under test, the clock moves
 * before the timer or frame handler runs, and the turn must pass to slot 2 before another turn of
 * slot 1 counts as new.
 */
#include "tests/support/PlayerWindowFixture.h"
#include "model/Random.h"

#include "client/FlightAnimation.h"
#include "client/LabeledEdit.h"
#include "protocol/Wire.h"
#include "tests/support/ShotAt.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <vector>

namespace krachberg::test {
namespace {

// Hears what the window plays, in order, with the volume of each.
class TRecordingSink : public TSoundSink {
public:
    // Both lists grow together, so the volume at an index belongs to the sound at the same index.
    void play(TSound sound, float volume) override
    {
        heard.push_back(sound);
        volumes.push_back(volume);
    }

    std::vector<TSound> heard;
    std::vector<float> volumes;
};

// The literal is UTF-8 in the source, so it is decoded first and then put into the encoding of the
// wire; the umlauts would not survive otherwise.
QByteArray hostChat(const char* text)
{
    return hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: ") + QString::fromUtf8(text)));
}

// The window takes its limit from the wording of this chat line: after it, turnLimit() is 12.
const char* const Announcement = "Jeder Zug hat 12 Sekunden. Wer länger braucht, wird übersprungen.";

// Slot 1 of three in a take-turns game, with sound on and a recorder listening.
class TurnCueTest : public PlayerWindowTest {
protected:
    // The clock and the recorder are in place before the first message. The game opens on slot 2's
    // turn, so the first ourTurn() of a test is a real change of turn.
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        m_form->setClock([this] { return m_nowMs; });
        m_form->CB_Flug->setChecked(true);
        m_form->CB_Ton->setChecked(true);
        m_form->tb_lautstaerke->setValue(100);
        m_form->setSoundSink(&m_sink);
        welcome(1, 1);
        m_game = hostGame(3, 2);
        deliver(stateMessage(THostCode::NextMove, m_game));
    }

    // Slot 2 fires at slot 3, then the turn is `next`'s.
    TSpiel shotOfSlot2(std::int32_t next)
    {
        // Starts from the window's own copy, so that the shot belongs to the landscape and players
        // the window is showing.
        TSpiel after = m_form->session().Spiel();
        after.Fire(shotAt(after, 2, 3, 1));
        after.Turn = next;
        TRandom generator(1);
        after.ChangeWind(generator);
        return after;
    }

    // Calling this twice in a row tells the same turn again, which must not count as a new one. It
    // returns void because ASSERT_TRUE requires it.
    void ourTurn()
    {
        TSpiel next = m_form->session().Spiel();
        next.Turn = 1;
        TRandom generator(1);
        next.ChangeWind(generator);
        deliver(stateMessage(THostCode::NextMove, next));
        ASSERT_TRUE(aimingVisible());
    }

    // The window's clock moves on a second, and its timer comes.
    void secondPassed()
    {
        // The clock has to move first, since the handler works out the seconds left from it.
        m_nowMs += CountdownStepMs;
        m_form->timerDue();
    }

    // A hidden label counts as empty, whatever text it still holds.
    QString countdown() const { return m_form->L_Countdown->isVisible() ? m_form->L_Countdown->text() : QString(); }

    TRecordingSink m_sink;
    TSpiel m_game;
    std::int64_t m_nowMs = 0;
};

TEST_F(TurnCueTest, TheFlightSoundsTheShotTheExplosionAndTheHit)
{
    m_sink.heard.clear();
    deliver(stateMessage(THostCode::NextMove, shotOfSlot2(3)));
    ASSERT_NE(m_form->flightAnimation(), nullptr);
    EXPECT_EQ(m_sink.heard, std::vector<TSound>{TSound::Shot}) << "the bang comes when the shell lands";
    // The shot arrived at clock time 0, so the flight time is also the time of landing. One
    // millisecond earlier just the shot may have sounded; at the landing the explosion and the hit
    // follow together.
    m_nowMs = m_form->flightAnimation()->flightMs() - 1;
    m_form->animationFrame();
    EXPECT_EQ(m_sink.heard, std::vector<TSound>{TSound::Shot});
    m_nowMs = m_form->flightAnimation()->flightMs();
    m_form->animationFrame();
    EXPECT_EQ(m_sink.heard, (std::vector<TSound>{TSound::Shot, TSound::Explosion, TSound::Hit}));
    // The clock is now past the explosion, but here the window's own timer has to notice it, hence
    // the wait. Ending the animation must add no sound.
    m_nowMs += TFlightAnimation::ExplosionMs;
    ASSERT_TRUE(waitUntil([&] { return m_form->flightAnimation() == nullptr; }));
    EXPECT_EQ(m_sink.heard, (std::vector<TSound>{TSound::Shot, TSound::Explosion, TSound::Hit}));
    // The volumes were not cleared at the start, so exactly three entries also show that the setup
    // was silent.
    EXPECT_EQ(m_sink.volumes, std::vector<float>(3, 1.0f));
}

TEST_F(TurnCueTest, WithoutTheFlightTheExplosionSoundsAtOnce)
{
    // With no flight to watch, the shot is not sounded either: the list starts with the explosion.
    m_form->CB_Flug->setChecked(false);
    m_sink.heard.clear();
    deliver(stateMessage(THostCode::NextMove, shotOfSlot2(3)));
    EXPECT_EQ(m_sink.heard, (std::vector<TSound>{TSound::Explosion, TSound::Hit}));
}

TEST_F(TurnCueTest, TheOwnTurnAChatLineAndTheGameOverSoundOnce)
{
    m_sink.heard.clear();
    ourTurn();
    EXPECT_EQ(m_sink.heard, std::vector<TSound>{TSound::OwnTurn});
    ourTurn();
    EXPECT_EQ(m_sink.heard, std::vector<TSound>{TSound::OwnTurn}) << "the same turn told again is no new turn";
    deliver(hostMessage(THostCode::Chat, "Ben: hallo"));
    EXPECT_EQ(m_sink.heard, (std::vector<TSound>{TSound::OwnTurn, TSound::Chat}));
    deliver(stateMessage(THostCode::GameOver, m_form->session().Spiel()));
    EXPECT_EQ(m_sink.heard, (std::vector<TSound>{TSound::OwnTurn, TSound::Chat, TSound::GameOver}));
}

TEST_F(TurnCueTest, MutedNothingSoundsAndTheVolumeGoesWithEverySound)
{
    m_form->CB_Ton->click();
    EXPECT_FALSE(m_form->CB_Ton->isChecked());
    m_sink.heard.clear();
    ourTurn();
    deliver(hostMessage(THostCode::Chat, "Ben: hallo"));
    EXPECT_TRUE(m_sink.heard.empty());

    m_form->CB_Ton->click();
    // The slider's 40 of 100 reaches the sink as 0.4. Nothing was recorded while muted, so this is
    // the sole volume in the list.
    m_form->tb_lautstaerke->setValue(40);
    deliver(hostMessage(THostCode::Chat, "Ben: hallo"));
    EXPECT_EQ(m_sink.heard, std::vector<TSound>{TSound::Chat});
    EXPECT_EQ(m_sink.volumes, std::vector<float>{0.4f});

    // A new window starts with the choices made last.
    TFormClient next;
    EXPECT_TRUE(next.CB_Ton->isChecked());
    EXPECT_EQ(next.tb_lautstaerke->value(), 40);
    m_form->CB_Ton->click();
    // The temporary window reads the choice at construction, so the click must already have been
    // stored by then.
    EXPECT_FALSE(TFormClient().CB_Ton->isChecked());
}

// The host announces its clock right after the state of the start; the player on turn then
// sees the seconds counted down and hears each of the last ten.
TEST_F(TurnCueTest, TheStatusLineCountsDownTheOwnTurnAndTicksTheLastTenSeconds)
{
    ourTurn();
    EXPECT_EQ(countdown(), QString()) << "no clock told yet";
    deliver(hostChat(Announcement));
    EXPECT_EQ(m_form->session().turnLimit(), 12);
    // Ten ticks can be heard just if more than ten seconds are left at this point.
    ASSERT_GT(m_form->session().turnSecondsLeft(), 10);
    EXPECT_EQ(countdown(), QStringLiteral("Noch %1 Sekunden").arg(m_form->session().turnSecondsLeft()));
    EXPECT_EQ(statusText(), QStringLiteral("Machen Sie Ihren Zug...")) << "the status text stays the game's own";

    m_sink.heard.clear();
    // From 12 the steps lead to 11, 10 and on down to 1. The step to 11 is silent and those to 10
    // through 1 tick, which makes ten; the last step, to 0, clears the line without a tick. The
    // bound of 20 ends the loop if the count ever stands still.
    for (int i = 0; i < 20 && m_form->session().turnSecondsLeft() > 1; ++i) {
        secondPassed();
        if (m_form->session().turnSecondsLeft() > 1) {
            EXPECT_EQ(countdown(), QStringLiteral("Noch %1 Sekunden").arg(m_form->session().turnSecondsLeft()));
        }
    }
    EXPECT_EQ(countdown(), QStringLiteral("Noch 1 Sekunde"));
    secondPassed();
    EXPECT_EQ(countdown(), QString()) << "the time is up";
    EXPECT_EQ(m_sink.heard, std::vector<TSound>(10, TSound::Tick));

    // The next turn of ours counts from the whole time again; firing ends the count.
    TSpiel other = m_form->session().Spiel();
    other.Turn = 2;
    deliver(stateMessage(THostCode::NextMove, other));
    EXPECT_EQ(countdown(), QString());
    ourTurn();
    EXPECT_EQ(countdown(), QStringLiteral("Noch 12 Sekunden"));
    // No host message comes between the click and the checks, so the window ends the count by
    // itself as soon as it fires.
    m_form->B_Feuern->click();
    expectFromWindow("001-020:1,90,50");
    EXPECT_EQ(countdown(), QString());
    EXPECT_EQ(m_form->session().turnSecondsLeft(), 0);
}

TEST_F(TurnCueTest, FiringTogetherNothingIsCountedDown)
{
    // The limit is known and the player may aim, which leaves the mode as the reason for the empty
    // countdown.
    deliver(hostChat(Announcement));
    TSpiel together = m_form->session().Spiel();
    together.GameMode = TGameMode::FireTogether;
    together.Turn = 0;
    deliver(stateMessage(THostCode::NextMove, together));
    ASSERT_TRUE(aimingVisible());
    EXPECT_EQ(countdown(), QString());
}

TEST_F(TurnCueTest, TheTurnAsksForAttentionOnlyInAWindowThatIsNotActive)
{
    QSignalSpy attention(m_form.get(), &TFormClient::attentionRequested);
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    // Activation is asynchronous, so the test waits for it; otherwise the turn could arrive while
    // the player's window still counts as active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    ASSERT_FALSE(m_form->isActiveWindow());
    ourTurn();
    EXPECT_EQ(attention.count(), 1);
    ourTurn();
    EXPECT_EQ(attention.count(), 1) << "the same turn asks once";

    // The turn goes to slot 2 and back, so the last ourTurn() is a new turn. The count can then
    // stay at 1 just because the window is active.
    TSpiel other = m_form->session().Spiel();
    other.Turn = 2;
    deliver(stateMessage(THostCode::NextMove, other));
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    ourTurn();
    EXPECT_EQ(attention.count(), 1) << "the player is looking at it already";
}

} // namespace
} // namespace krachberg::test
