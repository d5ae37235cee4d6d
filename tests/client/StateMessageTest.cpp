/*
 * Feeds host messages to a player window and compares what it then holds and shows with the game
 * they were made from. One parameterised test takes code, turn, mode and own damage from a table
 * and checks the copy, the picture, the play state, the controls and the status line. The other
 * tests follow sequences: turns through a game, a start notice, a slot outside the game, codes to
 * be ignored, and states that arrive split, joined or with zero bytes. The fixture's welcome gives
 * the window its slot, hostGame builds the host's side and deliver hands the bytes over.
 */
#include "tests/support/PlayerWindowFixture.h"
#include "model/Random.h"

#include "client/LabeledEdit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

namespace krachberg::test {
namespace {

// Sets the five aiming controls together, bypassing the session, so that a test can begin from the
// opposite of what it expects.
void setAiming(TFormClient& form, bool visible)
{
    form.B_Feuern->setVisible(visible);
    form.E_Winkel->setVisible(visible);
    form.E_Speed->setVisible(visible);
    form.tb_winkel->setVisible(visible);
    form.tb_speed->setVisible(visible);
}

// Unchanged means that the message must leave the controls as the test set them. For such a case
// they are set visible beforehand, because the setup hides them just for Shown.
enum class TShown { Hidden, Shown, Unchanged };

constexpr TGameMode Turns = TGameMode::TakeTurns;
constexpr TGameMode Together = TGameMode::FireTogether;

// One message and its expected outcome, seen from slot 2 of three players. The damage goes to that
// slot, and a turn of 2 is therefore the player's own.
struct TStateCase {
    const char* name;
    THostCode code;
    std::int32_t turn;
    TGameMode gameMode;
    std::int32_t ownDamage;
    TPlayState state; // from Idle
    TShown start;
    TShown aiming;
    const char* status; // nullptr: unchanged
};

class StateMessageTest : public PlayerWindowTest, public ::testing::WithParamInterface<TStateCase> {};

// Every state message replaces the copy and redraws it; what the player is offered next
// follows from the code and, for 005, from the turn test on the fresh copy. The controls
// start out the other way round, so that each show and hide is seen to happen.
TEST_P(StateMessageTest, ReplacesTheCopyRedrawsAndOffersWhatTheGameAllows)
{
    const TStateCase& c = GetParam();
    welcome(1, 2);
    TSpiel game = hostGame(3, c.turn, c.gameMode);
    game.Players[2].Damage = c.ownDamage;
    // A case that expects Shown begins hidden; Hidden and Unchanged begin visible. Without this, a
    // handler that did nothing could pass.
    m_form->B_Starten->setVisible(c.start != TShown::Shown);
    setAiming(*m_form, c.aiming != TShown::Shown);
    // A marker text: if it is still there afterwards, the message did not touch the status line.
    m_form->sb->showMessage(QStringLiteral("vorher"));

    deliver(stateMessage(c.code, game));

    // Compares the serialised states, so a difference in whatever StateToString writes shows up
    // without a check for each field.
    EXPECT_EQ(m_form->session().Spiel().StateToString(), game.StateToString());
    // The expected picture is drawn from the host's own game for slot 2, not from the window's
    // copy.
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, game, 2));
    EXPECT_EQ(m_form->session().State(), c.state);
    if (c.start != TShown::Unchanged)
        EXPECT_EQ(m_form->B_Starten->isVisible(), c.start == TShown::Shown);
    else
        EXPECT_TRUE(m_form->B_Starten->isVisible());
    if (c.aiming == TShown::Shown)
        EXPECT_TRUE(aimingVisible());
    else if (c.aiming == TShown::Hidden)
        EXPECT_TRUE(aimingHidden());
    else
        EXPECT_TRUE(aimingVisible());
    EXPECT_EQ(statusText(), c.status != nullptr ? QString::fromUtf8(c.status) : QStringLiteral("vorher"));
}

// The NextMove rows probe the turn test from both sides. Turn 2 with damage 99 may still fire,
// while the same turn with OutDamage waits. Firing together uses turn 0, where damage alone
// decides between the two rows. The last argument names each instance after its row, so names must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Codes, StateMessageTest,
    ::testing::Values(
        TStateCase{"WaitForPlayers", THostCode::WaitForPlayers, 1, Turns, 0, TPlayState::Idle, TShown::Hidden, TShown::Hidden,
                   "Warten auf Mitspieler..."},
        TStateCase{"InviteToStart", THostCode::InviteToStart, 1, Turns, 0, TPlayState::Idle, TShown::Shown, TShown::Hidden,
                   "Bitte starten Sie das Spiel"},
        TStateCase{"OwnTurn", THostCode::NextMove, 2, Turns, 0, TPlayState::MayFire, TShown::Hidden, TShown::Shown,
                   "Machen Sie Ihren Zug..."},
        TStateCase{"OwnTurnDamaged", THostCode::NextMove, 2, Turns, 99, TPlayState::MayFire, TShown::Hidden, TShown::Shown,
                   "Machen Sie Ihren Zug..."},
        TStateCase{"OthersTurn", THostCode::NextMove, 1, Turns, 0, TPlayState::Waiting, TShown::Hidden, TShown::Hidden,
                   "Mitspieler macht seinen Zug..."},
        TStateCase{"OwnTurnButOut", THostCode::NextMove, 2, Turns, OutDamage, TPlayState::Waiting, TShown::Hidden, TShown::Hidden,
                   "Mitspieler macht seinen Zug..."},
        TStateCase{"FireTogether", THostCode::NextMove, 0, Together, 0, TPlayState::MayFire, TShown::Hidden, TShown::Shown,
                   "Machen Sie Ihren Zug..."},
        TStateCase{"FireTogetherButOut", THostCode::NextMove, 0, Together, OutDamage, TPlayState::Waiting, TShown::Hidden, TShown::Hidden,
                   "Mitspieler macht seinen Zug..."},
        TStateCase{"GameOver", THostCode::GameOver, 1, Turns, 0, TPlayState::Idle, TShown::Shown, TShown::Hidden,
                   "Spielende ist erreicht. Starten Sie ein neues Spiel."},
        TStateCase{"NewLandscape", THostCode::NewLandscape, 1, Turns, 0, TPlayState::Idle, TShown::Unchanged, TShown::Unchanged, nullptr}),
    [](const ::testing::TestParamInfo<TStateCase>& info) { return std::string(info.param.name); });

// Slot 1 goes from MayFire on its own turn to Waiting on turn 2 and to Idle at the end of the
// game. The new landscape comes in between because in the table it is met from Idle, where keeping
// the state and resetting it look the same.
TEST_F(PlayerWindowTest, TheTurnMovesThePlayStateThroughAGame)
{
    welcome(1, 1);
    TSpiel game = hostGame(2, 1);
    deliver(stateMessage(THostCode::NextMove, game));
    EXPECT_EQ(m_form->session().State(), TPlayState::MayFire);

    // A new landscape in the middle of a move leaves the player aiming.
    TRandom generator(1);
    game.NewLandscape(generator);
    deliver(stateMessage(THostCode::NewLandscape, game));
    EXPECT_EQ(m_form->session().State(), TPlayState::MayFire);
    EXPECT_TRUE(aimingVisible());
    EXPECT_EQ(statusText(), QStringLiteral("Machen Sie Ihren Zug..."));
    EXPECT_EQ(m_form->session().Spiel().StateToString(), game.StateToString());

    game.Turn = 2;
    deliver(stateMessage(THostCode::NextMove, game));
    EXPECT_EQ(m_form->session().State(), TPlayState::Waiting);
    deliver(stateMessage(THostCode::GameOver, game));
    EXPECT_EQ(m_form->session().State(), TPlayState::Idle);
}

TEST_F(PlayerWindowTest, AStartNoticeHidesTheControlsAndLeavesTheBattlefield)
{
    welcome(1, 1);
    const TSpiel game = hostGame(2, 1);
    deliver(stateMessage(THostCode::InviteToStart, game));
    const QImage before = shownBy(*m_form);
    // A start notice carries a name and no state. The picture and the copy must therefore stay
    // those of the previous message, while the play state moves to Waiting.
    deliver("004:Ben");
    EXPECT_EQ(m_form->session().State(), TPlayState::Waiting);
    EXPECT_FALSE(m_form->B_Starten->isVisible());
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(statusText(), QStringLiteral("Spiel wurde gestartet von Ben"));
    EXPECT_EQ(shownBy(*m_form), before);
    EXPECT_EQ(m_form->session().Spiel().StateToString(), game.StateToString());
}

// A player whose slot is no slot of the game (none yet, or a number the game does not have)
// is never offered to fire, not even when everybody may.
TEST_F(PlayerWindowTest, TheTurnTestOnlyLooksAtSlotsOfTheGame)
{
    // No welcome has come yet, so the window has no slot, although the mode lets everybody fire.
    const TSpiel game = hostGame(3, 0, TGameMode::FireTogether);
    deliver(stateMessage(THostCode::NextMove, game));
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(m_form->session().State(), TPlayState::Waiting);

    // Slot 12 in a game of three players. The window's answer begins with the first number of the
    // welcome, 2, padded to 002; the second number is the slot that the turn test must reject.
    deliver("001:2,12");
    expectFromWindow("002-001:Anna");
    deliver(stateMessage(THostCode::NextMove, game));
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(m_form->session().State(), TPlayState::Waiting);
    EXPECT_EQ(statusText(), QStringLiteral("Mitspieler macht seinen Zug..."));
}

TEST_F(PlayerWindowTest, UnknownAndFaultyCodesChangeNothing)
{
    welcome(1, 1);
    const TSpiel game = hostGame(2, 1);
    deliver(stateMessage(THostCode::InviteToStart, game));
    const QImage before = shownBy(*m_form);
    // A code with no effect here, zero, a negative number and a text too short for a code. All are
    // dropped without an error message.
    for (const char* message : {"007:hallo", "000:", "-05:x", "00"}) {
        SCOPED_TRACE(message);
        deliver(message);
        EXPECT_EQ(statusText(), QStringLiteral("Bitte starten Sie das Spiel"));
        EXPECT_TRUE(m_form->B_Starten->isVisible());
        EXPECT_EQ(m_form->session().Spiel().StateToString(), game.StateToString());
        EXPECT_EQ(shownBy(*m_form), before);
    }
    // The error names exactly 'ab5', which also shows that the short "00" before it was not kept:
    // joined to this text it would have made the code "00a".
    deliver("ab5:hallo");
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'ab5' is not a valid integer value")});
    EXPECT_EQ(statusText(), QStringLiteral("Bitte starten Sie das Spiel"));
    expectQuiet();
}

// A state message is 251 bytes; TCP may hand it over in pieces, or together with the next.
TEST_F(PlayerWindowTest, AStateSplitOverTwoReadsIsHandledOnceComplete)
{
    welcome(1, 1);
    const TSpiel game = hostGame(2, 1);
    const QByteArray message = stateMessage(THostCode::NextMove, game);
    // The first 100 bytes already contain the code, but the window must wait for the other 151.
    // Until then the copy equals a newly made TSpiel and the controls stay hidden.
    deliver(message.first(100));
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(statusText(), QString());
    EXPECT_EQ(m_form->session().Spiel().StateToString(), TSpiel().StateToString());
    deliver(message.sliced(100));
    EXPECT_TRUE(aimingVisible());
    EXPECT_EQ(m_form->session().Spiel().StateToString(), game.StateToString());
}

TEST_F(PlayerWindowTest, TwoStatesInOneReadAreHandledOneAfterTheOther)
{
    welcome(1, 2);
    TSpiel first = hostGame(2, 1);
    TSpiel second = first;
    TRandom generator(1);
    second.NewLandscape(generator);
    second.Turn = 2;
    // Two states of 251 bytes and a chat line of 12 arrive as one block of 514. The fixed length
    // of a state is what lets the window find where the next message begins.
    deliver(stateMessage(THostCode::InviteToStart, first) + stateMessage(THostCode::NextMove, second) + "050:Ben: los");
    EXPECT_EQ(m_form->session().Spiel().StateToString(), second.StateToString());
    EXPECT_EQ(m_form->session().State(), TPlayState::MayFire);
    // The first state offers the start button and the second takes it away, so a hidden button
    // together with the second state's copy shows that they were handled in order.
    EXPECT_FALSE(m_form->B_Starten->isVisible());
    EXPECT_TRUE(aimingVisible());
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("Ben: los"));
}

TEST_F(PlayerWindowTest, AStateCarriesTheByteZeroUnchanged)
{
    welcome(1, 1);
    TSpiel game = hostGame(2, 0, TGameMode::FireTogether);
    const QByteArray message = stateMessage(THostCode::NextMove, game);
    // Guards the test itself: without a zero byte in the message it would prove nothing. Code that
    // treated the message as a C string would stop at that byte and lose the rest.
    ASSERT_TRUE(message.contains('\0'));
    deliver(message);
    EXPECT_EQ(m_form->session().Spiel().StateToString(), game.StateToString());
    EXPECT_EQ(m_form->session().Spiel().Turn, 0);
}

} // namespace
} // namespace krachberg::test
