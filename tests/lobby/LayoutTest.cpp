/*
 * Checks how the lobby window looks and behaves before anyone hosts or joins: the place, size and
 * caption of its controls, the choice of game mode, the Tab order, the prefilled address and nick
 * name, and the background of a widened window. Controls are mostly found by object name or
 * through the lobby's public members and compared with tables of expected values. Only the
 * background test shows the window; the others rely on what the constructor sets up and, for the
 * address and nick name, on resolver answers that arrive later.
 */
#include "LobbyTestSupport.h"

#include "lobby/LocalAddress.h"
#include "toolkit/PaintBox.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

// One expected control. A geometry of 0 by 0 marks a label whose size follows from its text, so
// that only the position is compared.
struct TPlacement {
    const char* name;
    QRect geometry;
    QString caption;
};

// Lists, edits and the paint box have no caption and yield an empty string, which matches the {}
// entries in the table. Radio buttons count as buttons here, since QRadioButton derives from
// QAbstractButton.
QString captionOf(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return {};
}

// The next control that Tab moves to: the focus chain without the parts of compound controls
// (a list box's viewport and scroll bars) that take no focus.
const QWidget* nextTabStop(const QWidget* widget)
{
    const QWidget* next = widget->nextInFocusChain();
    // The focus chain is a ring, so the walk ends at the starting widget at the latest and returns
    // it if nothing else takes Tab. Only the focus policy is looked at; a disabled or hidden
    // control still counts as a stop.
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

TEST(LobbyLayout, ControlsStandWhereTheDesignPutsThem)
{
    TReportedErrors errors;
    TFormServer lobby(loopbackOptions());

    EXPECT_EQ(lobby.windowTitle(), QStringLiteral("Krachberg"));
    EXPECT_EQ(lobby.size(), QSize(306, 822))
        << "314 x 477 less the frame, and the games on the LAN, the offer on the internet and the games there below";
    EXPECT_EQ(lobby.pos(), QPoint(188, 110));
    EXPECT_EQ(lobby.palette().color(QPalette::Window), QColor(166, 202, 240));
    EXPECT_EQ(lobby.font().pixelSize(), 11);

    // Positions are relative to the parent widget. The columns share edges: LB_Connected ends at
    // 200 + 97 = 297, as does Anzeige at 8 + 289, within a window 306 wide. A control that is
    // moved has to be changed here as well.
    const TPlacement placements[] = {
        {"B_Server", {48, 24, 75, 25}, QStringLiteral("Server starten")},
        {"RG_Spielart", {48, 56, 145, 65}, QStringLiteral("Spielart:  ")},
        {"LB_Connected", {200, 40, 97, 97}, {}},
        {"B_Client", {48, 152, 75, 25}, QStringLiteral("Client starten")},
        {"E_Address", {48, 184, 121, 21}, {}},
        {"E_NickName", {48, 208, 121, 21}, {}},
        {"Anzeige", {8, 240, 289, 161}, {}},
        {"B_NeueLandschaft", {8, 408, 289, 25}, QStringLiteral("Neue Landschaft")},
        // Below the design's controls.
        {"L_ServerAddress", {8, 439, 289, 16}, {}},
        {"LB_Spiele", {8, 473, 289, 97}, {}},
        {"CB_Internet", {8, 577, 160, 19}, QStringLiteral("Im Internet anbieten")},
        {"L_Internet", {8, 603, 289, 42}, {}},
    };
    for (const TPlacement& p : placements) {
        SCOPED_TRACE(p.name);
        auto* widget = lobby.findChild<QWidget*>(QString::fromLatin1(p.name));
        // Stops the test before the pointer is used, for instance after a control's object name
        // was changed.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), p.geometry);
        EXPECT_EQ(captionOf(widget), p.caption);
        EXPECT_TRUE(widget->isEnabled());
    }

    const TPlacement labels[] = {
        {"Label1", {200, 24, 0, 0}, QStringLiteral("connected:")},
        {"Label2", {9, 187, 0, 0}, QStringLiteral("Server:")},
        {"Label3", {9, 211, 0, 0}, QStringLiteral("Nick:")},
        {"Label4", {8, 457, 0, 0}, QStringLiteral("Spiele im Netz:")},
    };
    for (const TPlacement& p : labels) {
        SCOPED_TRACE(p.name);
        auto* label = lobby.findChild<QLabel*>(QString::fromLatin1(p.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), p.geometry.topLeft());
        EXPECT_EQ(label->text(), p.caption);
        // The size depends on the fonts of the machine, so it is compared with the label's own
        // hint instead of fixed numbers.
        EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
    }

    // The public members must be the very widgets that carry these names, since other tests reach
    // the controls through them.
    EXPECT_EQ(lobby.B_Server, lobby.findChild<QPushButton*>(QStringLiteral("B_Server")));
    EXPECT_EQ(lobby.Anzeige, lobby.findChild<TPaintBox*>(QStringLiteral("Anzeige")));
    EXPECT_EQ(lobby.LB_Connected->count(), 0);
    // The host object exists from the start, but it listens only after "Server starten".
    EXPECT_EQ(lobby.host()->clients().Count, 0);
    EXPECT_FALSE(lobby.host()->gameRunning());
    EXPECT_FALSE(lobby.host()->isListening());
    EXPECT_EQ(lobby.ClientForm, nullptr);
    EXPECT_TRUE(errors.isEmpty());
}

TEST(LobbyLayout, GameModeGroupOffersTakingTurnsFirst)
{
    TFormServer lobby(loopbackOptions());
    const QList<QRadioButton*> items = lobby.RG_Spielart->findChildren<QRadioButton*>();
    // Guards the indexing below. The order of the children decides which item is which mode.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("nacheinander feuern"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("gemeinsam feuern"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_EQ(lobby.gameMode(), TGameMode::TakeTurns);
    items[1]->setChecked(true);
    EXPECT_FALSE(items[0]->isChecked()) << "one mode at a time";
    EXPECT_EQ(lobby.gameMode(), TGameMode::FireTogether);
}

TEST(LobbyLayout, TabOrderFollowsTheDesign)
{
    TFormServer lobby(loopbackOptions());
    const QList<QRadioButton*> items = lobby.RG_Spielart->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 2);
    // The controls added later come after the design's.
    const QWidget* order[] = {lobby.B_Server,   lobby.B_Client,         lobby.E_Address, lobby.LB_Connected,
                              lobby.E_NickName, lobby.B_NeueLandschaft, items[0],        items[1],
                              lobby.B_Computer,
                              lobby.LB_Spiele};
    // Compares neighbours only, so ten controls give nine checks; where Tab goes after the last
    // one is left open.
    for (std::size_t k = 0; k + 1 < std::size(order); ++k) {
        SCOPED_TRACE(order[k]->objectName().toStdString());
        EXPECT_EQ(nextTabStop(order[k]), order[k + 1]);
    }
}

TEST(LobbyLayout, AddressAndNickNameComeFromThisMachine)
{
    TFormServer lobby(loopbackOptions());
    // What is known without the resolver shows at once.
    EXPECT_EQ(lobby.E_Address->text(), firstInterfaceIP(QNetworkInterface::allAddresses()));
    // These two checks come before the test lets any events run, so a resolver answer delivered as
    // an event cannot have replaced the first values yet.
    EXPECT_EQ(lobby.E_NickName->text(), QHostInfo::localHostName());
    // The resolver's answers follow.
    const QString ip = GetLocalIP();
    const QString reverse = HostNameOf(ip);
    // Works out the expectation by the lobby's rule: the name found for the address, or the local
    // host name if the lookup finds none. Doing the same lookups here keeps the test independent
    // of the machine it runs on.
    const QString nick = reverse.isEmpty() ? QHostInfo::localHostName() : reverse;
    EXPECT_TRUE(waitUntil([&] { return lobby.E_Address->text() == ip && lobby.E_NickName->text() == nick; }))
        << lobby.E_Address->text().toStdString() << " " << lobby.E_NickName->text().toStdString();
    EXPECT_FALSE(lobby.E_NickName->text().isEmpty());
}

// Widened, the lobby shows its background beside and below its design, never black.
TEST(LobbyLayout, WidenedItFillsEveryPixelItShows)
{
    TReportedErrors errors;
    TFormServer lobby(loopbackOptions());
    lobby.show();
    lobby.resize(700, 800);
    // A window system may apply a resize late, so the new size is awaited before the picture is
    // taken.
    ASSERT_TRUE(waitUntil([&] { return lobby.size() == QSize(700, 800); }));
    const QImage shown = lobby.grab().toImage();
    // Also makes sure that one image pixel is one widget pixel, which the column numbers below
    // rely on. The design covers columns 0 to 305, so the background starts at 306. The mask drops
    // the alpha byte, which leaves 0 for black at any opacity.
    ASSERT_EQ(shown.size(), QSize(700, 800));
    // The frames of the list, the edits and the battlefield have a few black pixels of their
    // own; the background right of and below the design has none.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 306; x < shown.width(); ++x)
            ASSERT_NE(shown.pixel(x, y) & 0xffffff, 0u) << x << "," << y;
    for (int y = 822; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_NE(shown.pixel(x, y) & 0xffffff, 0u) << x << "," << y;
    EXPECT_TRUE(errors.isEmpty());
}
