// A change of angle while aiming repaints the battlefield and the two controls that show the
// angle, each once; the controls around them stay as they are, and what the window shows is
// what a full repaint would show.

#include "tests/support/PlayerWindowFixture.h"

#include "client/LabeledEdit.h"
#include "toolkit/PaintBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QWindow>

namespace krachberg::test {
namespace {

class TPaintCounter : public QObject {
public:
    QMap<QObject*, int> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[watched];
        return false;
    }
};

class PreviewRepaint : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        welcome(1, 1);
        deliver(stateMessage(THostCode::NextMove, hostGame(3, 1)));
        ASSERT_TRUE(aimingVisible());
        // Whatever showing the controls left to paint is painted before the count starts.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (QWidget* w : m_form->findChildren<QWidget*>())
            w->installEventFilter(&m_counter);
    }

    // Moves the angle track bar and waits for the repaint it causes.
    void moveAngleTo(int value)
    {
        m_counter.counts.clear();
        m_form->tb_winkel->setValue(value);
        ASSERT_TRUE(waitUntil([this] { return m_counter.counts.value(m_form->Anzeige) > 0; }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The window's pixels as the screen has them, at the widget.
    QImage onScreen(const QWidget* widget) const
    {
        const QPoint at = widget->mapTo(m_form.get(), QPoint(0, 0));
        return m_form->screen()
            ->grabWindow(m_form->winId(), at.x(), at.y(), widget->width(), widget->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    TPaintCounter m_counter;
};

TEST_F(PreviewRepaint, AChangeOfAngleRepaintsTheBattlefieldAndTheAngleControlsOnce)
{
    moveAngleTo(100);
    EXPECT_EQ(m_form->E_Winkel->text(), QStringLiteral("80"));
    EXPECT_EQ(m_counter.counts.value(m_form->Anzeige), 1);
    EXPECT_EQ(m_counter.counts.value(m_form->tb_winkel), 1);
    EXPECT_EQ(m_counter.counts.value(m_form->E_Winkel), 1);
    const QList<QWidget*> around = {m_form->B_Feuern, m_form->B_Refresh, m_form->tb_speed, m_form->E_Speed,
                                    m_form->E_Chat,   m_form->M_Chat,    m_form->BitBtn1};
    for (QWidget* untouched : around)
        EXPECT_EQ(m_counter.counts.value(untouched), 0) << untouched->objectName().toStdString();
}

// Single steps and jumps, to the ends too: no handle or groove highlight is left behind.
TEST_F(PreviewRepaint, TheTrackBarShowsWhatAFullRepaintShowsAfterEveryChange)
{
    const std::pair<int, int> moves[] = {{91, 90}, {150, 10}, {0, MaxAimAngle}, {MaxAimAngle, MaxAimAngle - 1}, {10, 11}, {90, 0}};
    for (const auto& [value, via] : moves) {
        SCOPED_TRACE(testing::Message() << value << " by way of " << via);
        moveAngleTo(value);
        m_form->tb_winkel->repaint();
        const QImage full = onScreen(m_form->tb_winkel);
        moveAngleTo(via);
        moveAngleTo(value);
        EXPECT_EQ(onScreen(m_form->tb_winkel), full);
    }
}

} // namespace
} // namespace krachberg::test
