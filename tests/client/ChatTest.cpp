#include "tests/support/PlayerWindowFixture.h"

#include "client/LabeledEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QCoreApplication>

namespace krachberg::test {
namespace {

class ChatTest : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        welcome(1, 1);
        m_form->E_Chat->setText(QStringLiteral("hallo"));
    }

    void pressEnter(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return, modifiers);
    }
};

TEST_F(ChatTest, TheSendButtonAndEnterSendTheLineAndKeepTheText)
{
    m_form->BitBtn1->click();
    expectFromWindow("001-050:Anna: hallo");
    pressEnter(m_form->E_Chat);
    expectFromWindow("001-050:Anna: hallo");
    EXPECT_EQ(m_form->E_Chat->text(), QStringLiteral("hallo"));
    // The line shows once the host relays it.
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QString());

    m_form->E_Chat->clear();
    m_form->BitBtn1->click();
    expectFromWindow("001-050:Anna: ");
}

TEST_F(ChatTest, TextGoesOutInWindows1252)
{
    m_form->E_Chat->setText(QStringLiteral("schön"));
    m_form->BitBtn1->click();
    expectFromWindow("001-050:Anna: sch\xf6n");
}

// Enter sends the chat from wherever the focus is, and the control still gets the key; only a
// focused button takes a plain Enter as a press.
TEST_F(ChatTest, EnterSendsFromAnyControlButAPlainEnterPressesAFocusedButton)
{
    deliver(stateMessage(THostCode::NextMove, hostGame(2, 1)));
    ASSERT_TRUE(aimingVisible());

    pressEnter(m_form->E_Winkel);
    expectFromWindow("001-050:Anna: hallo");
    pressEnter(m_form->tb_speed);
    expectFromWindow("001-050:Anna: hallo");

    m_form->M_Chat->setPlainText(QStringLiteral("ab"));
    m_form->M_Chat->moveCursor(QTextCursor::End);
    pressEnter(m_form->M_Chat);
    expectFromWindow("001-050:Anna: hallo");
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("ab\n"));

    pressEnter(m_form->B_Refresh);
    expectQuiet();
    pressEnter(m_form->B_Refresh, Qt::ShiftModifier);
    expectFromWindow("001-050:Anna: hallo");
    pressEnter(m_form->BitBtn1);
    expectFromWindow("001-050:Anna: hallo");

    m_form->E_Winkel->setText(QStringLiteral("60"));
    m_form->E_Speed->setText(QStringLiteral("75"));
    pressEnter(m_form->B_Feuern);
    expectFromWindow("001-020:1,60,75");
    EXPECT_EQ(takeErrors(), QStringList());
}

TEST_F(ChatTest, EnterOnTheFocusedStartButtonAsksForAStart)
{
    pressEnter(m_form->B_Starten);
    expectFromWindow("001-010:1");
    pressEnter(m_form->B_Starten, Qt::ControlModifier);
    expectFromWindow("001-050:Anna: hallo");
}

TEST_F(ChatTest, RelayedLinesAreAppendedToTheMemo)
{
    deliver("050:Ben: hallo");
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("Ben: hallo"));
    deliver("050:");
    deliver("050");
    deliver("050:J\xfcrgen: sch\xf6n");
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("Ben: hallo\n\n\nJürgen: schön"));
}

// The host keeps every header out of a chat line's text, so a header in a read begins the
// next message: two chat lines in one read are two lines, and a neutralised one stays whole.
TEST_F(ChatTest, TwoChatsInOneReadAreTwoLinesAndNeitherIsCut)
{
    deliver("050:Ben: hallo050:Cem: hi");
    deliver("050:Ben: um 10:050 :30 Uhr, 005 :x");
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("Ben: hallo\nCem: hi\nBen: um 10:050 :30 Uhr, 005 :x"));
}

// A chat and the next move in one read, maybe with more behind: the line is shown, and then
// the player learns that it may fire.
TEST_F(ChatTest, AChatAndTheNextMoveInOneReadAreBoth)
{
    const QByteArray move = stateMessage(THostCode::NextMove, hostGame(2, 1));
    deliver("050:Ben: hallo" + move);
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("Ben: hallo"));
    EXPECT_EQ(statusText(), QStringLiteral("Machen Sie Ihren Zug..."));
    EXPECT_TRUE(aimingVisible());
    EXPECT_EQ(m_form->session().State(), TPlayState::MayFire);

    const QByteArray otherMove = stateMessage(THostCode::NextMove, hostGame(2, 2));
    deliver("050:Cem: los" + otherMove + "050:Ben: gut" + move);
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("Ben: hallo\nCem: los\nBen: gut"));
    EXPECT_EQ(statusText(), QStringLiteral("Machen Sie Ihren Zug..."));
    EXPECT_TRUE(aimingVisible());
    EXPECT_EQ(m_form->session().Spiel().StateToString(), hostGame(2, 1).StateToString());
}

// Each relayed line is a line of its own, an empty one too, with no line break after the newest;
// what the player typed into the memo stays a line of its own.
TEST_F(ChatTest, EveryRelayedLineIsALineOfItsOwn)
{
    deliver("050:");
    deliver("050:Ben: da");
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("\nBen: da"));
    m_form->M_Chat->moveCursor(QTextCursor::End);
    m_form->M_Chat->insertPlainText(QStringLiteral("\nnotiz"));
    deliver("050:Cem: hi");
    EXPECT_EQ(m_form->M_Chat->toPlainText(), QStringLiteral("\nBen: da\nnotiz\nCem: hi"));
}

// The memo shows as many of the latest lines as fit, the newest at its bottom edge, with no
// empty line below it; older lines stay above as long as there is room.
TEST_F(ChatTest, TheMemoShowsTheLatestLinesThatFitNewestAtTheBottom)
{
    m_form->show();
    const int lineCount = 8;
    for (int n = 1; n <= lineCount; ++n)
        deliver("050:Ben: Zeile " + QByteArray::number(n));
    QCoreApplication::processEvents();

    QWidget* viewport = m_form->M_Chat->viewport();
    QTextDocument* document = m_form->M_Chat->document();
    const qreal lineHeight = document->documentLayout()->blockBoundingRect(document->firstBlock()).height();
    const int fitting = static_cast<int>((viewport->height() - 2 * document->documentMargin()) / lineHeight);
    ASSERT_GT(fitting, 2) << "the memo's design has room for more than two lines";

    const QTextBlock bottom = m_form->M_Chat->cursorForPosition(QPoint(4, viewport->height() - 2)).block();
    EXPECT_EQ(bottom.text(), QStringLiteral("Ben: Zeile %1").arg(lineCount));
    const QRect newest = m_form->M_Chat->cursorRect(QTextCursor(bottom));
    EXPECT_LE(newest.bottom(), viewport->height()) << "the newest line is wholly visible";

    const QTextBlock top = m_form->M_Chat->cursorForPosition(QPoint(4, 1)).block();
    EXPECT_LE(top.blockNumber(), lineCount - fitting) << "every line that fits is shown";
    EXPECT_GE(lineCount - top.blockNumber(), 3) << "more than two lines show";
}

} // namespace
} // namespace krachberg::test
