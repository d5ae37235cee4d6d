#include "tests/support/PlayerWindowFixture.h"

#include "toolkit/ClientSocket.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/MessageBoxReport.h"

#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

QList<QMessageBox*> shownBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible())
            boxes.append(box);
    return boxes;
}

QRect globalRect(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The window's error boxes are the real ones; the fixture's list takes only plain errors.
class ConnectionErrorBoxTest : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        installMessageBoxReport();
        m_form->setReconnectTiming(100, 10000);
    }

    void TearDown() override
    {
        for (QMessageBox* box : shownBoxes())
            box->close();
        setConnectionErrorSinks({}, {});
        PlayerWindowTest::TearDown();
    }
};

// The link breaks while the player aims (the system's time-out on an unanswered connection):
// the box says so without covering the aiming controls, and goes by itself once the window
// is connected again.
TEST_F(ConnectionErrorBoxTest, TheBoxOfADroppedLinkClosesOnReconnect)
{
    welcome(1, 1);
    deliver(stateMessage(THostCode::NextMove, hostGame(2, 1)));
    ASSERT_TRUE(aimingVisible());

    auto* socket = m_form->cs->findChild<QTcpSocket*>();
    ASSERT_NE(socket, nullptr);
    emit socket->errorOccurred(QAbstractSocket::SocketTimeoutError);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return !shownBoxes().isEmpty() && (box = shownBoxes().front()) != nullptr; }));
    EXPECT_EQ(box->text(), QStringLiteral("Asynchronous socket error 10060."));
    EXPECT_FALSE(box->frameGeometry().intersects(globalRect(*m_form->Panel1)))
        << "the box stands over the aiming controls";
    EXPECT_TRUE(box->frameGeometry().intersects(m_form->frameGeometry())) << "the box stands far from its window";

    // The broken connection ends, the window comes back, and the box has had its day.
    m_peer->abort();
    ASSERT_TRUE(waitUntil([&] { return m_server.hasPendingConnections(); })) << "the window did not come back";
    m_peer = m_server.nextPendingConnection();
    ASSERT_TRUE(waitUntil([&] { return m_form->cs->isConnected(); }));
    EXPECT_TRUE(waitUntil([] { return shownBoxes().isEmpty(); })) << "the box still stands";
}

// Another socket's connection does not take this one's box away, nor does a plain error's box
// go with a connection.
TEST_F(ConnectionErrorBoxTest, OnlyTheBoxesOfTheConnectionThatCameBackClose)
{
    TClientSocket other;
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    other.setAddress(QStringLiteral("127.0.0.1"));
    other.setPort(closed.serverPort());
    closed.close();
    other.open();
    reportError(QStringLiteral("'6o' is not a valid integer value"));
    ASSERT_TRUE(waitUntil([] { return shownBoxes().size() == 2; }));

    // This window's socket connects again: neither box is its.
    m_form->cs->close();
    m_peer->abort();
    ASSERT_TRUE(waitUntil([&] { return m_server.hasPendingConnections(); }));
    m_peer = m_server.nextPendingConnection();
    ASSERT_TRUE(waitUntil([&] { return m_form->cs->isConnected(); }));
    ASSERT_TRUE(waitForQueuedEvents());
    EXPECT_EQ(shownBoxes().size(), 2);

    // The other socket connects: its box goes, the plain one stays.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    other.setPort(closed.serverPort());
    other.open();
    ASSERT_TRUE(waitUntil([&] { return other.isConnected(); }));
    ASSERT_TRUE(waitUntil([] { return shownBoxes().size() == 1; }));
    EXPECT_EQ(shownBoxes().front()->text(), QStringLiteral("'6o' is not a valid integer value."));
}

} // namespace
} // namespace krachberg::test
