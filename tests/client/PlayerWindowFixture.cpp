/*
 * Plays the host for a real player window: the window connects through its own socket to a
 * loopback server of the test, and the accepted end speaks and listens for the host. What the
 * window reads is counted, so that a delivery can wait until it has arrived. What it sends
 * collects in one buffer that each expectation compares and empties; anything left there or in the
 * error list fails the test at its end. Free helpers build reproducible games and reference
 * pictures.
 */
#include "tests/client/PlayerWindowFixture.h"

#include "client/LabeledEdit.h"
#include "model/Random.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

namespace krachberg::test {

TSpiel hostGame(int players, std::int32_t turn, std::int32_t gameMode)
{
    // Seeding comes before anything is generated, so that calls with the same arguments give the
    // same game and a test can build a second one to compare with.
    seedRandom(4711);
    TSpiel game;
    game.NewLandscape();
    for (int i = 0; i < players; ++i)
        game.AddPlayer();
    game.Turn = turn;
    game.GameMode = gameMode;
    return game;
}

QByteArray stateMessage(std::int32_t code, const TSpiel& game)
{
    const std::string state = game.StateToString();
    return hostMessage(code, QByteArrayView(state.data(), static_cast<qsizetype>(state.size())));
}

QImage drawingOf(const TFormClient& form, const TSpiel& game, std::int32_t ownSlot,
                 const std::function<void(const TSpiel&)>& over)
{
    TPaintBox box;
    box.setFont(arialFont());
    box.setBackgroundColour(clSkyBlue);
    box.resize(form.Anzeige->size());
    TSpiel copy = game;
    copy.PaintBox = &box;
    copy.Draw(ownSlot);
    if (over)
        over(copy);
    return box.image().copy();
}

QImage shownBy(const TFormClient& form)
{
    return form.Anzeige->image().copy();
}

void PlayerWindowTest::SetUp()
{
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    form = std::make_unique<TFormClient>();
    form->show();
    // Connected before open(), so that the count starts with the first byte the window reads.
    QObject::connect(form->cs, &TClientSocket::read, form.get(), [this](const QByteArray& bytes) { readByWindow += bytes.size(); });
    form->cs->setAddress(QStringLiteral("127.0.0.1"));
    form->cs->setPort(server.serverPort());
    form->cs->open();
    form->setWindowTitle(QStringLiteral("Anna"));
    ASSERT_TRUE(waitUntil([this] { return server.hasPendingConnections() && form->cs->isConnected(); }));
    peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
}

void PlayerWindowTest::TearDown()
{
    QCoreApplication::processEvents();
    if (peer)
        fromWindow += peer->readAll();
    EXPECT_EQ(fromWindow, QByteArray()) << "the window sent more than the test expected";
    EXPECT_EQ(errors, QStringList()) << "errors the test did not expect";
    form.reset();
}

void PlayerWindowTest::deliver(const QByteArray& bytes)
{
    ASSERT_TRUE(peer);
    // The target is fixed before the write and compared with >=, since TCP may hand the bytes over
    // in several reads: with 300 read so far and a message of 40, the wait ends at 340.
    const qint64 target = readByWindow + bytes.size();
    peer->write(bytes);
    peer->flush();
    ASSERT_TRUE(waitUntil([&] { return readByWindow >= target; })) << "the window did not read " << bytes.toStdString();
}

void PlayerWindowTest::expectFromWindow(const QByteArray& expected)
{
    ASSERT_TRUE(peer);
    // A timeout is not checked here; the comparison below then fails and shows what did arrive.
    // Bytes beyond the expected ones fail it too.
    waitUntil([&] {
        fromWindow += peer->readAll();
        return fromWindow.size() >= expected.size();
    });
    EXPECT_EQ(fromWindow, expected);
    fromWindow.clear();
}

void PlayerWindowTest::expectQuiet()
{
    ASSERT_TRUE(peer);
    // The window sends within the handler that decides to, so whatever it sent is on its way
    // before anything sent later on the same connection: a marker written straight to its
    // socket, or, once the window has closed it, the connection's end.
    if (form && form->cs->isConnected()) {
        const QByteArray marker("(marker)");
        form->cs->send(marker);
        waitUntil([&] {
            fromWindow += peer->readAll();
            return fromWindow.endsWith(marker);
        });
        EXPECT_EQ(fromWindow, marker) << "the window sent something";
    } else {
        waitUntil([&] {
            fromWindow += peer->readAll();
            return peer->state() == QAbstractSocket::UnconnectedState;
        });
        fromWindow += peer->readAll();
        EXPECT_EQ(fromWindow, QByteArray()) << "the window sent something";
    }
    fromWindow.clear();
}

QStringList PlayerWindowTest::takeErrors()
{
    // Events still queued may add errors, so they run first. The swap leaves the list empty, and
    // TearDown then finds only errors that came later.
    QCoreApplication::processEvents();
    QStringList taken;
    taken.swap(errors);
    return taken;
}

void PlayerWindowTest::welcome(std::int32_t id, std::int32_t slot)
{
    deliver(hostMessage(HostCode::Welcome, welcomePayload(id, slot)));
    // The window answers a welcome with its title as nick name, for id 7 with "007-001:Anna".
    // Taking the answer here keeps it out of the test's next expectation.
    expectFromWindow(playerMessage(codeText(id) + '-', PlayerCode::NickName, "Anna"));
}

bool PlayerWindowTest::aimingVisible() const
{
    return form->B_Feuern->isVisible() && form->E_Winkel->isVisible() && form->E_Winkel->editLabel()->isVisible() &&
           form->E_Speed->isVisible() && form->E_Speed->editLabel()->isVisible() && form->tb_winkel->isVisible() &&
           form->tb_speed->isVisible();
}

// Not the negation of aimingVisible(): with only some of the controls showing, both return false.
bool PlayerWindowTest::aimingHidden() const
{
    return !form->B_Feuern->isVisible() && !form->E_Winkel->isVisible() && !form->E_Winkel->editLabel()->isVisible() &&
           !form->E_Speed->isVisible() && !form->E_Speed->editLabel()->isVisible() && !form->tb_winkel->isVisible() &&
           !form->tb_speed->isVisible();
}

QString PlayerWindowTest::statusText() const
{
    return form->sb->currentMessage();
}

} // namespace krachberg::test
