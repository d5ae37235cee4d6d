#include "LobbyTestSupport.h"

#include "bot/Bot.h"
#include "client/FormClient.h"
#include "client/LabeledEdit.h"
#include "lobby/InternetPanel.h"
#include "lobby/LastGame.h"
#include "toolkit/ClientSocket.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace krachberg;

namespace {

class LobbyEvening : public testing::Test {
protected:
    TReportedErrors m_errors;
};

QListWidgetItem* entryEndingWith(const QListWidget& list, const QString& end)
{
    for (int k = 0; k < list.count(); ++k)
        if (list.item(k)->text().endsWith(end))
            return list.item(k);
    return nullptr;
}

// Ben's lobby finds Anna's hosting lobby on loopback; the first click of his double click
// chooses her game, a refresh with a changed entry falls between, and the second click still
// joins it.
TEST_F(LobbyEvening, ADoubleClickThatARefreshFallsBetweenStillJoins)
{
    auto anna = newLobby(loopbackOptions(0), QStringLiteral("Anna"));
    anna->B_Server->click();
    ASSERT_NE(anna->responder(), nullptr);
    ASSERT_TRUE(waitTillNamed(*anna->ClientForm));

    TLobbyOptions options = loopbackOptions(0);
    options.discoveryPort = anna->responder()->port();
    options.searchTargets = {QHostAddress(QHostAddress::LocalHost)};
    auto ben = newLobby(options, QStringLiteral("Ben"));
    QListWidget& games = *ben->LB_Spiele;
    ASSERT_TRUE(waitUntil([&] { return games.count() == 1 && games.item(0)->text().contains("1/10"); }));

    QWidget* viewport = games.viewport();
    const QPoint at = games.visualItemRect(games.item(0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    EXPECT_EQ(ben->E_Address->text(), QStringLiteral("127.0.0.1:%1").arg(anna->host()->port()));

    // The game changes (a computer player joins), and the list shows it.
    anna->B_Computer->click();
    ASSERT_TRUE(waitUntil([&] {
        ben->searchNow();
        return games.count() == 1 && games.item(0)->text().contains("2/10");
    }));
    EXPECT_EQ(games.currentRow(), 0) << "the refresh lost the chosen entry";

    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &doubleClick);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    ASSERT_NE(ben->ClientForm, nullptr) << "the double click joined nothing";
    EXPECT_TRUE(waitTillNamed(*ben->ClientForm));
    EXPECT_EQ(ben->ClientForm->windowTitle(), QStringLiteral("Ben"));
    EXPECT_EQ(m_errors, QStringList());
}

// While a join is under way the window says where it goes, and chat, which cannot work yet,
// is there but disabled; once connected it works. A join that fails says why.
TEST_F(LobbyEvening, APendingJoinSaysSoAndAFailedOneSaysWhy)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    silent.pauseAccepting();
    auto lobby = newLobby(loopbackOptions(silent.serverPort()), QStringLiteral("Anna"));
    lobby->B_Client->click();
    TFormClient& form = *lobby->ClientForm;
    EXPECT_EQ(statusOf(form), QStringLiteral("Verbinde mit 127.0.0.1:%1 ...").arg(silent.serverPort()));
    EXPECT_TRUE(form.E_Chat->isVisible());
    EXPECT_FALSE(form.E_Chat->isEnabled());
    EXPECT_FALSE(form.BitBtn1->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return form.cs->isConnected(); }));
    EXPECT_TRUE(form.E_Chat->isEnabled());
    EXPECT_TRUE(form.BitBtn1->isEnabled());

    // Nobody listens on a port that was given back.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const quint16 port = gone.serverPort();
    gone.close();
    lobby->E_Address->setText(QStringLiteral("127.0.0.1:%1").arg(port));
    lobby->B_Client->click();
    TFormClient& failed = *lobby->ClientForm;
    ASSERT_NE(&failed, &form);
    ASSERT_TRUE(waitUntil([&] { return statusOf(failed).startsWith("Keine Verbindung"); }));
    EXPECT_EQ(statusOf(failed), QStringLiteral("Keine Verbindung zu 127.0.0.1:%1: abgelehnt.").arg(port));
    EXPECT_FALSE(failed.E_Chat->isEnabled());
    ASSERT_TRUE(waitForQueuedEvents());
    m_errors.clear();
}

// "Computer entfernen" ends the computer player of the chosen entry; the entry of a person,
// or of a computer player that another lobby started, offers nothing to remove.
TEST_F(LobbyEvening, ComputerEntfernenEndsTheComputerPlayerThisLobbyStarted)
{
    auto lobby = newLobby(loopbackOptions(0), QStringLiteral("Anna"));
    lobby->B_Server->click();
    ASSERT_TRUE(waitTillNamed(*lobby->ClientForm));
    lobby->B_Computer->click();
    lobby->B_Computer->click();
    QListWidget& connected = *lobby->LB_Connected;
    ASSERT_TRUE(waitUntil([&] { return entryEndingWith(connected, ": Computer 2") != nullptr; }));
    ASSERT_EQ(lobby->computerNames(), (QStringList{"Computer 1", "Computer 2"}));
    QPointer<TBot> first = lobby->computerOf(entryEndingWith(connected, ": Computer 1"));
    ASSERT_FALSE(first.isNull());

    connected.setCurrentItem(entryEndingWith(connected, ": Anna"));
    EXPECT_EQ(lobby->computerOf(connected.currentItem()), nullptr);
    lobby->A_ComputerEntfernen->trigger();
    ASSERT_TRUE(waitForQueuedEvents());
    EXPECT_EQ(connected.count(), 3) << "a person was removed";

    connected.setCurrentItem(entryEndingWith(connected, ": Computer 1"));
    lobby->A_ComputerEntfernen->trigger();
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); })) << "the computer player did not end";
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 2; }));
    EXPECT_EQ(entryEndingWith(connected, ": Computer 1"), nullptr);
    EXPECT_NE(entryEndingWith(connected, ": Computer 2"), nullptr);
    EXPECT_EQ(lobby->computerNames(), QStringList{"Computer 2"});
    EXPECT_EQ(m_errors, QStringList());
}

// Ben's lobby is killed in a running game (no goodbye, no close). Started again, it offers
// "Zurück ins Spiel", which joins with his nick name, whatever the nick field says, and gets
// his waiting gun back.
TEST_F(LobbyEvening, ZurueckInsSpielAfterAKilledLobbyGetsTheWaitingGunBack)
{
    forgetLastGame();
    auto anna = newLobby(loopbackOptions(0), QStringLiteral("Anna"));
    anna->B_Server->click();
    ASSERT_TRUE(waitTillNamed(*anna->ClientForm));

    auto ben = newLobby(loopbackOptions(anna->host()->port()), QStringLiteral("Ben"));
    EXPECT_FALSE(ben->B_ZurueckInsSpiel->isVisible()) << "no game was joined before";
    ben->B_Client->click();
    ASSERT_TRUE(waitTillNamed(*ben->ClientForm));
    ASSERT_TRUE(waitUntil([&] { return !anna->ClientForm->B_Starten->isHidden(); }));
    anna->ClientForm->B_Starten->click();
    ASSERT_TRUE(waitUntil([&] { return anna->host()->session().gameRunning(); }));
    const std::int32_t benSlot = ben->ClientForm->session().PlayerNo();
    ASSERT_TRUE(isSlotNumber(benSlot));
    const std::int32_t benId = ben->ClientForm->session().Prefix().left(3).toInt();
    ASSERT_TRUE(waitUntil([&] { return ben->ClientForm->session().rejoinToken().has_value(); }));
    const std::optional<std::uint64_t> benToken = ben->ClientForm->session().rejoinToken();
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<TLastGame> kept = loadLastGame();
        return kept && kept->rejoinToken == benToken;
    })) << "the token is kept with the game";

    // Killed: the windows go without a word.
    ben.reset();
    ASSERT_TRUE(waitUntil([&] { return anna->host()->session().isAbsent(benId); }));

    auto again = newLobby(loopbackOptions(DefaultPort), QStringLiteral("Rechner"));
    ASSERT_TRUE(again->B_ZurueckInsSpiel->isVisible());
    EXPECT_EQ(again->B_ZurueckInsSpiel->text(), QStringLiteral("Zurück ins Spiel"));
    EXPECT_EQ(again->E_NickName->text(), QStringLiteral("Rechner")) << "the nick field keeps its prefill";
    again->B_ZurueckInsSpiel->click();
    EXPECT_FALSE(again->B_ZurueckInsSpiel->isVisible());
    ASSERT_NE(again->ClientForm, nullptr);
    EXPECT_EQ(again->ClientForm->windowTitle(), QStringLiteral("Ben"));
    EXPECT_EQ(again->ClientForm->session().rejoinToken(), benToken) << "presented at the welcome";
    ASSERT_TRUE(waitUntil([&] { return !anna->host()->session().isAbsent(benId) &&
                                       again->ClientForm->session().PlayerNo() == benSlot; }));
    EXPECT_TRUE(waitUntil([&] { return chatLines(*anna->ClientForm).contains("Krachberg: Ben ist wieder da."); }));

    // A goodbye leaves nothing to come back to.
    again->ClientForm->close();
    auto later = newLobby(loopbackOptions(0), QStringLiteral("Ben"));
    EXPECT_FALSE(later->B_ZurueckInsSpiel->isVisible());
    EXPECT_EQ(m_errors, QStringList());
}

// A player window widened to 1000 pixels gives its chat line, chat memo, edits and track bars
// the room, the sound controls keep to the right edge; a lobby widened to 700 widens its game
// list. Back at the design size every control is where the design puts it.
TEST_F(LobbyEvening, WiderWindowsWidenTheirChatEditsTrackBarsAndLists)
{
    auto lobby = newLobby(loopbackOptions(0), QStringLiteral("Anna"));
    lobby->B_Server->click();
    TFormClient& form = *lobby->ClientForm;
    ASSERT_TRUE(waitTillNamed(form));
    const QSize design = form.size();
    QList<QWidget*> controls{form.E_Chat, form.M_Chat, form.tb_winkel, form.tb_speed, form.E_Winkel, form.E_Speed,
                             form.CB_Ton};
    QList<QRect> before;
    for (QWidget* c : controls)
        before.append(c->geometry());

    form.resize(1000, design.height());
    const int extra = 1000 - design.width();
    EXPECT_EQ(form.E_Chat->width(), before[0].width() + extra);
    EXPECT_EQ(form.M_Chat->width(), before[1].width() + extra);
    EXPECT_GT(form.tb_winkel->width(), before[2].width() + extra / 3);
    EXPECT_GT(form.tb_speed->width(), before[3].width() + extra / 3);
    EXPECT_LE(form.tb_winkel->geometry().right(), form.tb_speed->geometry().left() + 1) << "the bars do not overlap";
    EXPECT_GT(form.E_Winkel->width(), before[4].width());
    EXPECT_GT(form.E_Speed->width(), before[5].width());
    EXPECT_EQ(form.Panel1->width() - form.CB_Ton->geometry().right(), design.width() - before[6].right());
    for (QWidget* c : controls)
        EXPECT_LE(c->geometry().right(), form.Panel1->width()) << c->objectName().toStdString();

    form.resize(design);
    for (qsizetype k = 0; k < controls.size(); ++k)
        EXPECT_EQ(controls[k]->geometry(), before[k]) << controls[k]->objectName().toStdString();

    const QRect list = lobby->LB_Spiele->geometry();
    const QRect internetList = lobby->internetPanel()->LB_Internet->geometry();
    const QSize lobbyDesign = lobby->size();
    lobby->resize(700, lobbyDesign.height() + 100);
    EXPECT_EQ(lobby->LB_Spiele->width(), list.width() + 700 - lobbyDesign.width());
    EXPECT_EQ(lobby->LB_Spiele->height(), list.height() + 100);
    EXPECT_GT(lobby->LB_Connected->width(), 97);
    // The coordinator's panel moves down with the games' list and widens its own list.
    EXPECT_EQ(lobby->internetPanel()->LB_Internet->width(), internetList.width() + 700 - lobbyDesign.width());
    for (QWidget* below : {static_cast<QWidget*>(lobby->CB_Internet), static_cast<QWidget*>(lobby->internetPanel())})
        EXPECT_GT(below->geometry().top(), lobby->LB_Spiele->geometry().bottom()) << below->objectName().toStdString();
    EXPECT_GT(lobby->internetPanel()->geometry().top(), lobby->CB_Internet->geometry().bottom());
    EXPECT_LE(lobby->internetPanel()->geometry().bottom(), lobby->height());
    lobby->resize(lobbyDesign);
    EXPECT_EQ(lobby->LB_Spiele->geometry(), list);
    EXPECT_EQ(lobby->internetPanel()->LB_Internet->geometry(), internetList);
    EXPECT_EQ(m_errors, QStringList());
}

// However many player windows a lobby opens, each one stands on the screen, a step from the
// one before.
TEST_F(LobbyEvening, PlayerWindowsCascadeWithinTheScreen)
{
    auto lobby = newLobby(loopbackOptions(0), QStringLiteral("Anna"));
    lobby->B_Server->click();
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(waitTillNamed(*lobby->ClientForm));
        lobby->B_Client->click();
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QList<TFormClient*>& forms = lobby->clientForms();
    ASSERT_EQ(forms.size(), 5);
    for (const TFormClient* form : forms)
        EXPECT_TRUE(screen.contains(form->frameGeometry())) << form->frameGeometry().x() << "," << form->frameGeometry().y();
    EXPECT_NE(forms[0]->pos(), forms[1]->pos());
    ASSERT_TRUE(waitTillNamed(*lobby->ClientForm));
}

// The controls a person uses that have no tooltip; scroll bars belong to their lists.
QStringList controlsWithoutTooltip(const QWidget& window)
{
    QStringList without;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (qobject_cast<const QScrollBar*>(w) != nullptr || w->window() != &window)
            continue;
        const bool control = qobject_cast<const QAbstractButton*>(w) != nullptr ||
                             qobject_cast<const QLineEdit*>(w) != nullptr ||
                             qobject_cast<const QAbstractSlider*>(w) != nullptr ||
                             qobject_cast<const QAbstractItemView*>(w) != nullptr ||
                             qobject_cast<const QPlainTextEdit*>(w) != nullptr;
        if (control && w->toolTip().trimmed().isEmpty())
            without.append(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    return without;
}

// Every control of the lobby and of the player window says in German what it does, and F1
// in either opens the help beside the game, without stopping it.
TEST_F(LobbyEvening, EveryControlHasATooltipAndF1OpensTheHelp)
{
    auto lobby = newLobby(loopbackOptions(0), QStringLiteral("Anna"));
    lobby->B_Server->click();
    ASSERT_TRUE(waitTillNamed(*lobby->ClientForm));
    EXPECT_EQ(controlsWithoutTooltip(*lobby), QStringList());
    EXPECT_EQ(controlsWithoutTooltip(*lobby->ClientForm), QStringList());

    for (QWidget* window : {static_cast<QWidget*>(lobby.get()), static_cast<QWidget*>(lobby->ClientForm)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->activateWindow();
        QTest::keyClick(window, Qt::Key_F1);
        auto* help = window->findChild<QDialog*>(QStringLiteral("Hilfe"));
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_FALSE(help->isModal()) << "the game goes on while the help is open";
        EXPECT_EQ(help->windowTitle(), QStringLiteral("Hilfe"));
        const QString text = help->findChild<QLabel*>(QStringLiteral("HilfeText"))->text();
        for (const char* topic : {"Zielen", "Feuer", "Chat", "Zurück ins Spiel", "Spiele im Netz"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic;
        help->close();
    }
    EXPECT_EQ(m_errors, QStringList());
}

} // namespace
