/*
 * Checks the parts of a lobby that follow its host or its options: the list of connected players,
 * the "Computer" button and the selected game mode. Changes are brought about by hosting, joining
 * and leaving over loopback. The registry of the host is awaited first, and only then is the
 * lobby's display compared with it.
 */
#include "LobbyTestSupport.h"

#include "client/FormClient.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

class LobbyList : public testing::Test {
protected:
    TReportedErrors m_errors;
};

} // namespace

// An entry wider than the list is shown whole on hover and can be scrolled to; the list keeps
// its place and size.
TEST_F(LobbyList, AWideEntryShowsWholeOnHoverAndScrollsSideways)
{
    const QString nick = QStringLiteral("Zwölf Zeichen und noch viel mehr");
    auto lobby = newLobby(loopbackOptions(), nick);
    lobby->B_Server->click();
    THost& host = *lobby->host();
    ASSERT_TRUE(waitUntil([&] { return host.clients().Count == 1 && host.clients().Items[1].NickName == nick; }));
    ASSERT_TRUE(waitUntil([&] { return lobby->LB_Connected->count() == 1; }));

    QListWidget* list = lobby->LB_Connected;
    // The geometry is checked here and again at the end, so that a list which grows to fit its
    // entry would fail.
    EXPECT_EQ(list->geometry(), QRect(200, 40, 97, 97));
    QListWidgetItem* item = list->item(0);
    const QString entry = QStringLiteral("127.0.0.1: ") + nick;
    EXPECT_EQ(item->text(), entry);

    // Lets pending show and layout events run, since the rectangles measured below are only right
    // after them.
    QApplication::processEvents();
    const QRect shown = list->visualItemRect(item);
    // A point 5 pixels from the entry's left edge and at half its height, in the coordinates of
    // the viewport.
    QPoint inside = shown.topLeft() + QPoint(5, shown.height() / 2);
    QHelpEvent hover(QEvent::ToolTip, inside, list->viewport()->mapToGlobal(inside));
    // Item views answer tool tip events on their viewport, so the event goes there and not to the
    // list itself.
    QApplication::sendEvent(list->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), entry) << "hovering shows the whole entry";
    QToolTip::hideText();

    const int textWidth = list->fontMetrics().horizontalAdvance(entry);
    // Without this precondition the checks on width and scrolling would say nothing, for example
    // with a very narrow font.
    ASSERT_GT(textWidth, list->viewport()->width()) << "the entry is wider than the list";
    EXPECT_GE(shown.width(), textWidth) << "the entry is not cut";
    QScrollBar* sideways = list->horizontalScrollBar();
    EXPECT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    const QRect scrolled = list->visualItemRect(item);
    EXPECT_LT(scrolled.left(), shown.left());
    // The last visible column is width - 1, and 8 pixels of margin may be missing. In a viewport
    // 90 pixels wide the entry must reach at least to 81.
    EXPECT_GE(scrolled.right(), list->viewport()->width() - 1 - 8) << "the entry's end comes into view";
    EXPECT_EQ(list->geometry(), QRect(200, 40, 97, 97));
}

// "Computer" follows the host's free slots: disabled before hosting, enabled while a slot is
// free, disabled with ten registered clients and enabled again when one leaves.
TEST_F(LobbyList, ComputerIsEnabledOnlyWhileHostingWithAFreeSlot)
{
    auto hosting = newLobby(loopbackOptions(), QStringLiteral("Host"));
    EXPECT_FALSE(hosting->B_Computer->isEnabled()) << "before hosting";
    hosting->B_Server->click();
    THost& host = *hosting->host();
    ASSERT_TRUE(host.isListening());
    EXPECT_TRUE(hosting->B_Computer->isEnabled()) << "hosting, nine slots free";

    auto joining = newLobby(loopbackOptions(host.port()), QStringLiteral("Gast"));
    EXPECT_FALSE(joining->B_Computer->isEnabled()) << "a lobby that only joins";
    ASSERT_TRUE(waitUntil([&] { return host.clients().Count == 1; }));
    for (int k = 2; k <= ClientCapacity; ++k) {
        joining->B_Client->click();
        ASSERT_TRUE(waitUntil([&] {
            return host.clients().Count == k && host.clients().Items[k].NickName == QStringLiteral("Gast");
        })) << k;
        // The tenth client takes the last slot, so the button is expected to be on only up to the
        // ninth.
        if (k < ClientCapacity) {
            EXPECT_TRUE(hosting->B_Computer->isEnabled()) << k;
        }
    }
    EXPECT_FALSE(hosting->B_Computer->isEnabled()) << "ten slots taken";
    // A click on a disabled button does nothing, so no computer player may try for an eleventh
    // slot.
    hosting->B_Computer->click();
    EXPECT_EQ(host.clients().Count, ClientCapacity);
    EXPECT_FALSE(joining->B_Computer->isEnabled());

    joining->clientForms().front()->close();
    // The leave has to travel to the host first. The count drops from ten to nine and the button
    // follows it.
    ASSERT_TRUE(waitUntil([&] { return host.clients().Count == ClientCapacity - 1; }));
    EXPECT_TRUE(hosting->B_Computer->isEnabled()) << "a slot is free again after a leave";
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(LobbyList, TheGameModeOfTheCommandLineIsSelectedWhenTheLobbyOpens)
{
    // Both modes are tried, so that a lobby which ignores the option and keeps its default fails
    // on one of them.
    for (const TGameMode mode : {TGameMode::TakeTurns, TGameMode::FireTogether}) {
        TLobbyOptions options = loopbackOptions();
        options.gameMode = mode;
        auto lobby = newLobby(options, QStringLiteral("Anna"));
        EXPECT_EQ(lobby->gameMode(), mode);
        lobby->B_Server->click();
        ASSERT_TRUE(lobby->host()->isListening());
        EXPECT_EQ(lobby->host()->spiel().GameMode, mode);
    }
    EXPECT_EQ(TLobbyOptions().gameMode, TGameMode::TakeTurns) << "taking turns unless told otherwise";
}
