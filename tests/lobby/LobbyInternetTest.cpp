/*
 * Runs a coordinator, a hosting lobby and a joining lobby in one process and plays the way from
 * hosting to joining through the same controls a person uses. The coordinator must listen first,
 * since its address goes into the options of both lobbies. The code read from the host's panel
 * then ties the halves together: it must come back in the copied link and in the guest's list
 * entry.
 */
#include "tests/lobby/LobbyTestSupport.h"

#include "coordinator/CoordinatorServer.h"
#include "client/FormClient.h"
#include "lobby/FormServer.h"
#include "lobby/InternetPanel.h"
#include "tests/support/ReportedErrors.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace krachberg {
namespace {

// A lobby that hosts with "Vermittlung:" set shows its code and copies its link; a second
// lobby finds the public game under "Spiele im Internet" and joins it by double click.
TEST(LobbyInternet, AHostShowsItsCodeAndAnotherLobbyJoinsItFromTheList)
{
    TReportedErrors errors;
    TCoordinatorServer coordinator;
    ASSERT_TRUE(coordinator.listen(QHostAddress::LocalHost, 0));
    // Port 0 lets the system pick a free one, so the address can be put together only after
    // listen() has succeeded.
    const QString where = QStringLiteral("127.0.0.1:%1").arg(coordinator.port());

    TLobbyOptions options = loopbackOptions(0, 7);
    options.coordinator = where;
    options.isPublic = true;
    options.name = QStringLiteral("Abendrunde");
    TFormServer hosting(options);
    hosting.show();
    TInternetPanel& panel = *hosting.internetPanel();
    EXPECT_EQ(panel.E_Vermittlung->text(), where);
    hosting.E_Address->setText(QStringLiteral("127.0.0.1"));
    hosting.B_Server->click();
    // The anchors let only the finished label match, so the wait cannot end on a partial text; the
    // group takes the code without its label.
    const QRegularExpression shown(QStringLiteral("^Einladungscode: ([0-9A-Z]{4}-[0-9A-Z]{4})$"));
    ASSERT_TRUE(waitUntil([&] { return shown.match(panel.L_Einladungscode->text()).hasMatch(); }))
        << panel.L_Einladungscode->text().toStdString();
    const QString code = shown.match(panel.L_Einladungscode->text()).captured(1);
    ASSERT_TRUE(waitUntil([&] { return panel.B_EinladungKopieren->isEnabled(); }));
    panel.B_EinladungKopieren->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("krachberg://%1@%2").arg(code, where));

    TLobbyOptions joining = loopbackOptions(0, 8);
    joining.coordinator = where;
    TFormServer guest(joining);
    guest.show();
    QListWidget& list = *guest.internetPanel()->LB_Internet;
    ASSERT_TRUE(waitUntil([&] { return list.count() == 1; }));
    // Name, code, mode, players (as of the host's last heartbeat) and the way there.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Abendrunde, %1, nacheinander, [01]/10, direkt$").arg(code))
                    .match(list.item(0)->text())
                    .hasMatch())
        << list.item(0)->text().toStdString();
    guest.E_NickName->setText(QStringLiteral("Gast"));
    // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
    // list.
    const QPoint place = list.visualItemRect(list.item(0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, place);
    ASSERT_EQ(guest.clientForms().size(), 1);
    // Two clients: the host's own window and the guest's.
    EXPECT_TRUE(waitUntil([&] { return hosting.host()->clients().Count == 2; }));
    EXPECT_TRUE(waitUntil([&] { return guest.ClientForm->sb->currentMessage() == "Bitte starten Sie das Spiel"; }))
        << guest.ClientForm->sb->currentMessage().toStdString();
    // Both lobbies close before the errors are compared, so that an error reported while closing
    // counts too.
    hosting.close();
    guest.close();
    EXPECT_EQ(errors, QStringList());
}

} // namespace
} // namespace krachberg
