/*
 * Plays the host against one player window and checks aiming, preview, firing and starting. A test
 * delivers host messages, works the window's widgets, then compares three things: the text the
 * window sends back, the state of its own copy of the game, and its picture against a reference
 * drawn from a TSpiel of the test. Messages and errors are consumed as they are checked, so an
 * expectation sees what came since the last one. Two tests use the base fixture directly because
 * they need another client number or slot.
 */
#include "tests/support/PlayerWindowFixture.h"

#include "client/LabeledEdit.h"
#include "toolkit/MessageBoxReport.h"
#include "toolkit/PaintBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace krachberg::test {
namespace {

// A window welcomed as client 1 in slot 1, whose move it is.
class AimAndFireTest : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        welcome(1, 1);
        m_game = hostGame(3, 1);
        // Set before the state is sent, so window and test share it. A wind other than zero makes
        // a shot computed without it differ from the expected one.
        m_game.Wind = -17;
        deliver(stateMessage(THostCode::NextMove, m_game));
        // A fatal failure in SetUp keeps the test body from running, so no test aims in a window
        // that does not allow it.
        ASSERT_TRUE(aimingVisible());
    }

    // Builds the reference picture: the battlefield as player 1 sees it, with the full path or the
    // short hint of the same shot painted over it. The game itself is const here and stays
    // unchanged.
    QImage withPreview(std::int32_t angle, std::int32_t speed, bool fullPath) const
    {
        return drawingOf(*m_form, m_game, 1, [=](const TSpiel& g) {
            const TShot shot = MakeShot(1, angle, speed, g.Wind);
            if (fullPath)
                g.DrawFlightPath(shot);
            else
                g.DrawAimHint(shot);
        });
    }

    // The game as the host sent it. A test that expects a shot to change it fires on a copy, so
    // this one still serves as the unchanged state to compare with.
    TSpiel m_game;
};

TEST_F(AimAndFireTest, FireSendsTheShotAsTypedAndFliesItOnTheOwnCopy)
{
    // Without the flight shown the result is there at once (FlightTest shows the flight).
    m_form->CB_Flug->setChecked(false);
    m_form->E_Winkel->setText(QStringLiteral("60"));
    m_form->E_Speed->setText(QStringLiteral("75"));
    m_form->B_Feuern->click();
    // Client 1 sends code 020 with its slot, angle and speed: 1,60,75.
    expectFromWindow("001-020:1,60,75");
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(m_form->session().State(), TPlayState::Waiting);

    // The same shot on a copy of the host's game must give the state the window worked out by
    // itself, without an answer from the host.
    TSpiel expected = m_game;
    expected.Fire(MakeShot(1, 60, 75, m_game.Wind));
    EXPECT_EQ(m_form->session().Spiel().StateToString(), expected.StateToString());
    EXPECT_EQ(m_form->session().Spiel().LastShot, MakeShot(1, 60, 75, -17));
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, expected, 1));
}

TEST_F(AimAndFireTest, AFaultyAngleStillSendsTheShotButFliesNothing)
{
    m_form->E_Winkel->setText(QStringLiteral("6o"));
    // Taking the error of the typed text empties the list, so the check after the click sees just
    // the one from firing.
    ASSERT_EQ(takeErrors(), QStringList{QStringLiteral("'6o' is not a valid integer value")});
    m_form->B_Feuern->click();
    // The angle goes out as the raw text, not as a number; 50 is the speed the edit held from the
    // start.
    expectFromWindow("001-020:1,6o,50");
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'6o' is not a valid integer value")});
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(m_form->session().State(), TPlayState::Waiting);
    EXPECT_EQ(m_form->session().Spiel().StateToString(), m_game.StateToString());
    // The faulty preview drew the plain battlefield; firing drew nothing over it.
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, m_game, 1));
}

TEST_F(AimAndFireTest, ThePreviewFollowsEveryChangeOfAngleOrSpeed)
{
    m_form->E_Winkel->setText(QStringLiteral("45"));
    EXPECT_EQ(shownBy(*m_form), withPreview(45, 50, false));
    EXPECT_EQ(m_form->tb_winkel->value(), 90) << "a typed angle leaves the track bar";

    m_form->tb_speed->setValue(80);
    EXPECT_EQ(shownBy(*m_form), withPreview(45, 80, false));

    // The switch shows only at the next change.
    const QImage hint = shownBy(*m_form);
    // The double click toggles between hint and full path but repaints nothing; the new choice
    // takes effect when an edit changes next.
    QTest::mouseDClick(m_form->Label1, Qt::LeftButton);
    EXPECT_EQ(m_form->session().ShowFullPath(), 1);
    EXPECT_EQ(shownBy(*m_form), hint);
    m_form->E_Speed->setText(QStringLiteral("81"));
    EXPECT_EQ(shownBy(*m_form), withPreview(45, 81, true));

    QTest::mouseDClick(m_form->Label1, Qt::LeftButton);
    EXPECT_EQ(m_form->session().ShowFullPath(), 0);
    m_form->E_Speed->setText(QStringLiteral("82"));
    EXPECT_EQ(shownBy(*m_form), withPreview(45, 82, false));
    EXPECT_EQ(m_form->session().Spiel().StateToString(), m_game.StateToString()) << "a preview only paints";
}

TEST_F(AimAndFireTest, TheTrackBarsSetTheEdits)
{
    struct TCase {
        QSlider* bar;
        int position;
        QLineEdit* edit;
        int shown;
    };
    // The angle's bar runs from MaxAimAngle at its left end to 0 at its right end.
    for (const TCase& c : {TCase{m_form->tb_winkel, 0, m_form->E_Winkel, MaxAimAngle},
                           TCase{m_form->tb_winkel, 30, m_form->E_Winkel, 150},
                           TCase{m_form->tb_winkel, MaxAimAngle, m_form->E_Winkel, 0},
                           TCase{m_form->tb_winkel, 90, m_form->E_Winkel, 90},
                           TCase{m_form->tb_speed, 73, m_form->E_Speed, 73},
                           TCase{m_form->tb_speed, 0, m_form->E_Speed, 0}}) {
        // Names the case by its expected value when one fails.
        SCOPED_TRACE(c.shown);
        c.bar->setValue(c.position);
        EXPECT_EQ(c.edit->text(), QString::number(c.shown));
    }
    // The last case left the bar at 0, and a typed speed must not move it.
    m_form->E_Speed->setText(QStringLiteral("250"));
    EXPECT_EQ(m_form->tb_speed->value(), 0);
}

TEST_F(AimAndFireTest, AFaultyOrEmptyEditReportsEveryChangeAndDrawsNoPreview)
{
    m_form->E_Winkel->setText(QStringLiteral("4x"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'4x' is not a valid integer value")});
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, m_game, 1));
    m_form->E_Speed->setText(QStringLiteral("55"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'4x' is not a valid integer value")});
    m_form->E_Speed->clear();
    // The angle is still faulty, yet the one error is about the speed: the speed is converted
    // first, and its failure ends the attempt before the angle is read. With 55 above, the
    // conversion got as far as the angle and reported '4x' again.
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'' is not a valid integer value")});
}

TEST_F(AimAndFireTest, RefreshAndResizeDrawTheBattlefieldAgain)
{
    m_form->E_Winkel->setText(QStringLiteral("45"));
    // Makes sure a preview is on the screen; otherwise the comparison after the refresh would
    // prove nothing.
    ASSERT_NE(shownBy(*m_form), drawingOf(*m_form, m_game, 1));
    m_form->B_Refresh->click();
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, m_game, 1));

    m_form->resize(600, 500);
    // The layout gives the paint box its new size through the event loop, so the picture is
    // compared after that size has arrived.
    ASSERT_TRUE(waitUntil([this] { return m_form->Anzeige->size() == QSize(600, 329); }));
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, m_game, 1));
}

TEST_F(AimAndFireTest, StartAsksAgainOnEveryPressAndChangesNothing)
{
    deliver(stateMessage(THostCode::InviteToStart, m_game));
    const QImage before = shownBy(*m_form);
    m_form->B_Starten->click();
    expectFromWindow("001-010:1");
    m_form->B_Starten->click();
    expectFromWindow("001-010:1");
    EXPECT_TRUE(m_form->B_Starten->isVisible());
    EXPECT_EQ(statusText(), QStringLiteral("Bitte starten Sie das Spiel"));
    EXPECT_EQ(shownBy(*m_form), before);
}

TEST_F(PlayerWindowTest, StartSendsTheOwnSlot)
{
    // Client number and slot differ here, unlike in the fixture above, so a message that mixed
    // them up would show: client 2 in slot 3 sends 002-010:3.
    welcome(2, 3);
    m_form->B_Starten->click();
    expectFromWindow("002-010:3");
}

// A slot the game does not have has no gun to fly from.
TEST_F(PlayerWindowTest, APlayerWithoutASlotOfTheGameFliesNothing)
{
    // A welcome written out by hand: client number 2, slot 12. The window answers with its nick
    // name, which has to be read before the shot can be expected.
    deliver("001:2,12");
    expectFromWindow("002-001:Anna");
    const TSpiel game = hostGame(3, 0, TGameMode::FireTogether);
    deliver(stateMessage(THostCode::NextMove, game));
    m_form->E_Winkel->setText(QStringLiteral("45"));
    m_form->B_Feuern->click();
    // The shot is still sent, with slot 12 and the untouched speed of 50; just the flight on the
    // own copy is left out.
    expectFromWindow("002-020:12,45,50");
    EXPECT_EQ(m_form->session().Spiel().StateToString(), game.StateToString());
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, game, 12));
}

// Errors are shown after the handler has returned, in a box of the game's own.
TEST_F(AimAndFireTest, AConversionErrorIsShownInAMessageBoxAfterTheHandler)
{
    auto shownBox = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible())
                return b;
        // The cast gives both returns the type QMessageBox*, which the lambda's deduced return
        // type requires.
        return static_cast<QMessageBox*>(nullptr);
    };
    // From here errors go to the message box and no longer to the fixture's list, which is why
    // takeErrors finds nothing at the end.
    installMessageBoxReport();
    m_form->E_Winkel->setText(QStringLiteral("6o"));
    // No events have run since setText, so a box visible now would have been opened by the handler
    // itself.
    EXPECT_EQ(shownBox(), nullptr) << "no box may open inside the handler";
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = shownBox()) != nullptr; }));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Krachberg"));
    EXPECT_EQ(box->text(), QStringLiteral("'6o' is not a valid integer value."));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->close();
    EXPECT_EQ(takeErrors(), QStringList());
}

} // namespace
} // namespace krachberg::test
