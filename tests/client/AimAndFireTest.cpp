#include "tests/client/PlayerWindowFixture.h"

#include "client/LabeledEdit.h"
#include "toolkit/MessageBoxReport.h"
#include "toolkit/PaintBox.h"

#include <QApplication>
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
        game = hostGame(3, 1);
        game.Wind = -17;
        deliver(stateMessage(HostCode::NextMove, game));
        ASSERT_TRUE(aimingVisible());
    }

    QImage withPreview(std::int32_t angle, std::int32_t speed, bool fullPath) const
    {
        return drawingOf(*form, game, 1, [=](const TSpiel& g) {
            const TShot shot = MakeShot(1, angle, speed, g.Wind);
            if (fullPath)
                g.DrawFlightPath(shot);
            else
                g.DrawAimHint(shot);
        });
    }

    TSpiel game;
};

TEST_F(AimAndFireTest, FireSendsTheShotAsTypedAndFliesItOnTheOwnCopy)
{
    form->E_Winkel->setText(QStringLiteral("60"));
    form->E_Speed->setText(QStringLiteral("75"));
    form->B_Feuern->click();
    expectFromWindow("001-020:1,60,75");
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(form->handler().State(), TPlayState::Waiting);

    TSpiel expected = game;
    expected.Fire(MakeShot(1, 60, 75, game.Wind));
    EXPECT_EQ(form->handler().Spiel().StateToString(), expected.StateToString());
    EXPECT_EQ(form->handler().Spiel().LastShot, MakeShot(1, 60, 75, -17));
    EXPECT_EQ(shownBy(*form), drawingOf(*form, expected, 1));
}

TEST_F(AimAndFireTest, AFaultyAngleStillSendsTheShotButFliesNothing)
{
    form->E_Winkel->setText(QStringLiteral("6o"));
    ASSERT_EQ(takeErrors(), QStringList{QStringLiteral("'6o' is not a valid integer value")});
    form->B_Feuern->click();
    expectFromWindow("001-020:1,6o,50");
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'6o' is not a valid integer value")});
    EXPECT_TRUE(aimingHidden());
    EXPECT_EQ(form->handler().State(), TPlayState::Waiting);
    EXPECT_EQ(form->handler().Spiel().StateToString(), game.StateToString());
    // The faulty preview drew the plain battlefield; firing drew nothing over it.
    EXPECT_EQ(shownBy(*form), drawingOf(*form, game, 1));
}

TEST_F(AimAndFireTest, ThePreviewFollowsEveryChangeOfAngleOrSpeed)
{
    form->E_Winkel->setText(QStringLiteral("45"));
    EXPECT_EQ(shownBy(*form), withPreview(45, 50, false));
    EXPECT_EQ(form->tb_winkel->value(), 90) << "a typed angle leaves the track bar";

    form->tb_speed->setValue(80);
    EXPECT_EQ(shownBy(*form), withPreview(45, 80, false));

    // The switch shows only at the next change.
    const QImage hint = shownBy(*form);
    QTest::mouseDClick(form->Label1, Qt::LeftButton);
    EXPECT_EQ(form->handler().ShowFullPath(), 1);
    EXPECT_EQ(shownBy(*form), hint);
    form->E_Speed->setText(QStringLiteral("81"));
    EXPECT_EQ(shownBy(*form), withPreview(45, 81, true));

    QTest::mouseDClick(form->Label1, Qt::LeftButton);
    EXPECT_EQ(form->handler().ShowFullPath(), 0);
    form->E_Speed->setText(QStringLiteral("82"));
    EXPECT_EQ(shownBy(*form), withPreview(45, 82, false));
    EXPECT_EQ(form->handler().Spiel().StateToString(), game.StateToString()) << "a preview only paints";
}

TEST_F(AimAndFireTest, TheTrackBarsSetTheEdits)
{
    struct TCase {
        QSlider* bar;
        int position;
        QLineEdit* edit;
        const char* text;
    };
    for (const TCase& c : {TCase{form->tb_winkel, 0, form->E_Winkel, "180"},
                           TCase{form->tb_winkel, 30, form->E_Winkel, "150"},
                           TCase{form->tb_winkel, 180, form->E_Winkel, "0"},
                           TCase{form->tb_winkel, 90, form->E_Winkel, "90"},
                           TCase{form->tb_speed, 73, form->E_Speed, "73"},
                           TCase{form->tb_speed, 0, form->E_Speed, "0"}}) {
        SCOPED_TRACE(c.text);
        c.bar->setValue(c.position);
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.text));
    }
    form->E_Speed->setText(QStringLiteral("250"));
    EXPECT_EQ(form->tb_speed->value(), 0);
}

TEST_F(AimAndFireTest, AFaultyOrEmptyEditReportsEveryChangeAndDrawsNoPreview)
{
    form->E_Winkel->setText(QStringLiteral("4x"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'4x' is not a valid integer value")});
    EXPECT_EQ(shownBy(*form), drawingOf(*form, game, 1));
    form->E_Speed->setText(QStringLiteral("55"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'4x' is not a valid integer value")});
    form->E_Speed->clear();
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("'' is not a valid integer value")});
}

TEST_F(AimAndFireTest, RefreshAndResizeDrawTheBattlefieldAgain)
{
    form->E_Winkel->setText(QStringLiteral("45"));
    ASSERT_NE(shownBy(*form), drawingOf(*form, game, 1));
    form->B_Refresh->click();
    EXPECT_EQ(shownBy(*form), drawingOf(*form, game, 1));

    form->resize(600, 500);
    ASSERT_TRUE(waitUntil([this] { return form->Anzeige->size() == QSize(600, 329); }));
    EXPECT_EQ(shownBy(*form), drawingOf(*form, game, 1));
}

TEST_F(AimAndFireTest, StartAsksAgainOnEveryPressAndChangesNothing)
{
    deliver(stateMessage(HostCode::InviteToStart, game));
    const QImage before = shownBy(*form);
    form->B_Starten->click();
    expectFromWindow("001-010:1");
    form->B_Starten->click();
    expectFromWindow("001-010:1");
    EXPECT_TRUE(form->B_Starten->isVisible());
    EXPECT_EQ(statusText(), QStringLiteral("Bitte starten Sie das Spiel"));
    EXPECT_EQ(shownBy(*form), before);
}

TEST_F(PlayerWindowTest, StartSendsTheOwnSlot)
{
    welcome(2, 3);
    form->B_Starten->click();
    expectFromWindow("002-010:3");
}

// A slot the game does not have has no gun to fly from.
TEST_F(PlayerWindowTest, APlayerWithoutASlotOfTheGameFliesNothing)
{
    deliver("001:2,12");
    expectFromWindow("002-001:Anna");
    const TSpiel game = hostGame(3, 0, 1);
    deliver(stateMessage(HostCode::NextMove, game));
    form->E_Winkel->setText(QStringLiteral("45"));
    form->B_Feuern->click();
    expectFromWindow("002-020:12,45,50");
    EXPECT_EQ(form->handler().Spiel().StateToString(), game.StateToString());
    EXPECT_EQ(shownBy(*form), drawingOf(*form, game, 12));
}

// Errors are shown after the handler has returned, in a box of the game's own.
TEST_F(AimAndFireTest, AConversionErrorIsShownInAMessageBoxAfterTheHandler)
{
    auto shownBox = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible())
                return b;
        return static_cast<QMessageBox*>(nullptr);
    };
    installMessageBoxReport();
    form->E_Winkel->setText(QStringLiteral("6o"));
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
