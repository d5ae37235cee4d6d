/*
 * Pins down how the player's window looks when first shown, and then how it answers to a resize
 * and to showing and hiding the aiming edits. Controls are reached either by object name or
 * through the form's own pointers, so both the names and the members are part of what is checked.
 * The expected numbers hang together: battlefield, panel and status bar fill the window's height
 * without a gap, and a change to one height moves the others.
 */
#include "client/FormClient.h"

#include "client/LabeledEdit.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace krachberg {
namespace {

// Each test gets a new fixture and so a new window, which keeps a resize or a shown edit from
// reaching the next test. The window is shown in SetUp because isVisible() is false for a child as
// long as its window is hidden.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { m_form.show(); }

    // Searches all descendants, not just direct children, so controls inside Panel1 are found too.
    // The result is null when the name or the type does not match, hence the check before it is
    // used.
    template <typename Widget = QWidget>
    Widget* control(const char* name)
    {
        return m_form.findChild<Widget*>(QString::fromLatin1(name));
    }

    TFormClient m_form;
};

TEST_F(LayoutTest, TheWindowStartsAsDesigned)
{
    EXPECT_EQ(m_form.size(), QSize(458, 443));
    EXPECT_EQ(m_form.windowTitle(), QString(22, QLatin1Char('-')));
    EXPECT_EQ(m_form.palette().color(QPalette::Window), QColor(166, 202, 240));
    EXPECT_EQ(m_form.Anzeige->font(), arialFont());
    EXPECT_EQ(m_form.font(), msSansSerifFont());
    ASSERT_NE(control<TClientSocket>("cs"), nullptr);
    EXPECT_EQ(m_form.cs->parent(), &m_form);
    EXPECT_EQ(m_form.cs->port(), 80);
    EXPECT_FALSE(m_form.cs->isConnected());
}

TEST_F(LayoutTest, EveryControlHasItsNamePlaceAndVisibility)
{
    struct TPlace {
        const char* name;
        QWidget* parent;
        QRect geometry;
        bool visible;
    };
    QWidget* panel = control("Panel1");
    ASSERT_NE(panel, nullptr);
    // Places are relative to the parent: B_Starten at (114, 0) in Panel1 stands at (114, 272) in
    // the window. The three stacked areas add up to the window's height, 272 + 147 + 24 = 443.
    for (const TPlace& p : {
             TPlace{"sb", &m_form, {0, 419, 458, 24}, true},
             TPlace{"Anzeige", &m_form, {0, 0, 458, 272}, true},
             TPlace{"Panel1", &m_form, {0, 272, 458, 147}, true},
             TPlace{"E_Winkel", panel, {125, 16, 65, 19}, false},
             TPlace{"E_Speed", panel, {277, 16, 65, 19}, false},
             TPlace{"tb_winkel", panel, {77, 32, 161, 17}, false},
             TPlace{"tb_speed", panel, {237, 32, 137, 17}, false},
             TPlace{"B_Starten", panel, {114, 0, 81, 33}, true},
             TPlace{"B_Feuern", panel, {32, 0, 81, 33}, false},
             TPlace{"B_Refresh", panel, {0, 1, 33, 32}, true},
             TPlace{"E_Chat", panel, {80, 61, 369, 19}, true},
             TPlace{"M_Chat", panel, {8, 83, 441, 57}, true},
             TPlace{"BitBtn1", panel, {0, 49, 73, 32}, true},
             TPlace{"Label1", &m_form, {0, 0, 33, 25}, true},
         }) {
        SCOPED_TRACE(p.name);
        QWidget* w = control(p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), p.parent);
        EXPECT_EQ(w->geometry(), p.geometry);
        EXPECT_EQ(w->isVisible(), p.visible);
    }
    // Label1 lies over the battlefield's top-left corner, where the own banner is drawn.
    EXPECT_EQ(m_form.childAt(5, 5), m_form.Label1);
}

TEST_F(LayoutTest, CaptionsTextsAndPictures)
{
    EXPECT_EQ(m_form.E_Winkel->text(), QStringLiteral("90"));
    EXPECT_EQ(m_form.E_Speed->text(), QStringLiteral("50"));
    EXPECT_EQ(m_form.E_Chat->text(), QString());
    EXPECT_EQ(m_form.M_Chat->toPlainText(), QString());
    EXPECT_FALSE(m_form.M_Chat->isReadOnly());
    EXPECT_EQ(m_form.M_Chat->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(m_form.Label1->text(), QString());
    EXPECT_EQ(m_form.E_Winkel->editLabel()->text(), QStringLiteral("Winkel:"));
    EXPECT_EQ(m_form.E_Speed->editLabel()->text(), QStringLiteral("Speed:"));
    EXPECT_EQ(m_form.Panel1->frameShape(), QFrame::Box);
    EXPECT_EQ(m_form.Panel1->frameShadow(), QFrame::Plain);
    EXPECT_EQ(m_form.Panel1->lineWidth(), 1);

    struct TPicture {
        QPushButton* button;
        const char* caption;
        QSize size;
    };
    for (const TPicture& p : {TPicture{m_form.B_Starten, "Start", {23, 24}}, TPicture{m_form.B_Feuern, "Feuer", {26, 26}},
                              TPicture{m_form.B_Refresh, "", {23, 23}}, TPicture{m_form.BitBtn1, "Send", {28, 26}}}) {
        SCOPED_TRACE(p.caption);
        EXPECT_EQ(p.button->text(), QString::fromLatin1(p.caption));
        EXPECT_EQ(p.button->iconSize(), p.size);
        // An icon may hand out a smaller pixmap than asked for but does not scale its picture up,
        // so the size check below notices a picture that is too small.
        const QImage picture = p.button->icon().pixmap(p.size).toImage();
        EXPECT_EQ(picture.size(), p.size);
        // Counts pixels that are more than half opaque. For B_Starten more than 23 * 24 / 8 = 69
        // are needed, so a fully transparent picture of the right size fails.
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                opaque += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(opaque, p.size.width() * p.size.height() / 8) << "the picture shows something";
    }
}

TEST_F(LayoutTest, TrackBarsCoverTheAimingRangesInSingleSteps)
{
    struct TBar {
        QSlider* bar;
        int maximum;
        int position;
    };
    // The start positions are the numbers the two edits start with, 90 and 50.
    for (const TBar& b : {TBar{m_form.tb_winkel, MaxAimAngle, 90}, TBar{m_form.tb_speed, MaxAimSpeed, 50}}) {
        SCOPED_TRACE(b.maximum);
        EXPECT_EQ(b.bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(b.bar->minimum(), 0);
        EXPECT_EQ(b.bar->maximum(), b.maximum);
        EXPECT_EQ(b.bar->value(), b.position);
        EXPECT_EQ(b.bar->singleStep(), 1);
        // Qt's default page step is 10; with 1 the page keys and a click beside the handle move
        // the value by one as well.
        EXPECT_EQ(b.bar->pageStep(), 1);
        EXPECT_EQ(b.bar->tickInterval(), 1);
        EXPECT_EQ(b.bar->tickPosition(), QSlider::TicksBelow);
    }
}

TEST_F(LayoutTest, TheTabOrderRunsFromTheAngleToTheSendButton)
{
    const QList<QWidget*> order{m_form.E_Winkel, m_form.E_Speed, m_form.tb_winkel, m_form.tb_speed, m_form.B_Starten,
                                m_form.B_Feuern, m_form.B_Refresh, m_form.E_Chat,  m_form.M_Chat,   m_form.BitBtn1};
    QList<QWidget*> seen;
    QWidget* w = m_form.E_Winkel;
    // The focus chain is a ring that also holds hidden widgets and ones not listed here, which are
    // passed over. The limit of 100 steps ends the walk if a listed control is not in the ring;
    // seen then stays shorter than order and the comparison fails.
    for (int i = 0; i < 100 && seen.size() < order.size(); ++i, w = w->nextInFocusChain())
        if (order.contains(w) && !seen.contains(w))
            seen << w;
    EXPECT_EQ(seen, order);
}

TEST_F(LayoutTest, AnEditsCaptionStandsAboveItAndShowsAndHidesWithIt)
{
    for (TLabeledEdit* edit : {m_form.E_Winkel, m_form.E_Speed}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        QLabel* label = edit->editLabel();
        EXPECT_FALSE(label->isVisible());
        edit->show();
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->x(), edit->x());
        // QRect::bottom() is the last row inside the label, so + 1 gives the first row below it
        // and + 3 is the gap. With the edit at y = 16 the label's last row is 12.
        EXPECT_EQ(label->geometry().bottom() + 1 + 3, edit->y());
        edit->hide();
        EXPECT_FALSE(label->isVisible());
    }
}

TEST_F(LayoutTest, TheBattlefieldTakesWhatThePanelAndTheStatusBarLeave)
{
    m_form.resize(600, 500);
    // The layout may settle only after events have run. A timeout is not checked here, as the
    // comparisons below then fail and show the actual geometry. The panel and the status bar keep
    // their heights and the battlefield takes the rest: 500 - 147 - 24 = 329.
    waitUntil([this] { return m_form.Anzeige->size() == QSize(600, 329); });
    EXPECT_EQ(m_form.Anzeige->geometry(), QRect(0, 0, 600, 329));
    EXPECT_EQ(m_form.Panel1->geometry(), QRect(0, 329, 600, 147));
    EXPECT_EQ(m_form.sb->geometry(), QRect(0, 476, 600, 24));
    EXPECT_EQ(m_form.B_Starten->geometry(), QRect(114, 0, 81, 33)) << "the panel's controls keep their places";
    // The picture drawn on has to grow with the widget, not just the widget's geometry.
    EXPECT_EQ(m_form.Anzeige->image().size(), QSize(600, 329));
}

} // namespace
} // namespace krachberg
