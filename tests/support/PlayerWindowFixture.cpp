/*
 * Puts a real player window in front of a host that the test plays over a loopback connection.
 * SetUp connects the two; after that deliver() writes as the host, and the expect methods gather
 * what the window sent in m_fromWindow, compare it and empty it. Whatever a test leaves there, or
 * in m_errors, fails it in TearDown. The free functions make the game and the pictures to compare
 * the window with.
 */
#include "tests/support/PlayerWindowFixture.h"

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

TSpiel hostGame(int players, std::int32_t turn, TGameMode gameMode)
{
    TRandom generator(4711);
    TSpiel game;
    game.NewLandscape(generator);
    for (int i = 0; i < players; ++i)
        game.AddPlayer();
    game.Turn = turn;
    game.GameMode = gameMode;
    return game;
}

// Draws on a copy, since the drawing target is a member of the game and the caller's must stay as
// it is. The picture is copied out because the box ends with this function. An empty `over` is
// skipped, as calling an empty std::function throws.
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
    // Port 0 lets the system choose a free one, which serverPort() then tells.
    ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    m_form = std::make_unique<TFormClient>();
    m_form->show();
    // Connected before open(), so that no byte goes uncounted; deliver() relies on this total.
    QObject::connect(m_form->cs, &TClientSocket::read, m_form.get(), [this](const QByteArray& bytes) { m_readByWindow += bytes.size(); });
    m_form->cs->setAddress(QStringLiteral("127.0.0.1"));
    m_form->cs->setPort(m_server.serverPort());
    m_form->cs->open();
    m_form->setWindowTitle(QStringLiteral("Anna"));
    // The two ends learn of the connection separately, so both are waited for.
    ASSERT_TRUE(waitUntil([this] { return m_server.hasPendingConnections() && m_form->cs->isConnected(); }));
    m_peer = m_server.nextPendingConnection();
    ASSERT_NE(m_peer, nullptr);
}

void PlayerWindowTest::TearDown()
{
    QCoreApplication::processEvents();
    if (m_peer)
        m_fromWindow += m_peer->readAll();
    EXPECT_EQ(m_fromWindow, QByteArray()) << "the window sent more than the test expected";
    EXPECT_EQ(m_errors, QStringList()) << "errors the test did not expect";
    m_form.reset();
}

// The target is taken before writing, since the count runs on through the whole test: with 20
// bytes read and 30 to send, it waits for 50. A failed ASSERT here leaves this helper, not the
// calling test.
void PlayerWindowTest::deliver(const QByteArray& bytes)
{
    ASSERT_TRUE(m_peer);
    const qint64 target = m_readByWindow + bytes.size();
    m_peer->write(bytes);
    m_peer->flush();
    ASSERT_TRUE(waitUntil([&] { return m_readByWindow >= target; })) << "the window did not read " << bytes.toStdString();
}

void PlayerWindowTest::expectFromWindow(const QByteArray& expected)
{
    ASSERT_TRUE(m_peer);
    // Stops once enough bytes are there. A timeout needs no check of its own, as the comparison
    // below then fails; surplus bytes of the same read fail it too.
    waitUntil([&] {
        m_fromWindow += m_peer->readAll();
        return m_fromWindow.size() >= expected.size();
    });
    EXPECT_EQ(m_fromWindow, expected);
    m_fromWindow.clear();
}

void PlayerWindowTest::expectQuiet()
{
    ASSERT_TRUE(m_peer);
    // The window sends within the handler that decides to, so whatever it sent is on its way
    // before anything sent later on the same connection: a marker written straight to its
    // socket, or, once the window has closed it, the connection's end.
    if (m_form && m_form->cs->isConnected()) {
        // The connection keeps the order of bytes, so anything the window sent earlier stands
        // before the marker and makes the buffer differ from it.
        const QByteArray marker("(marker)");
        m_form->cs->send(marker);
        waitUntil([&] {
            m_fromWindow += m_peer->readAll();
            return m_fromWindow.endsWith(marker);
        });
        EXPECT_EQ(m_fromWindow, marker) << "the window sent something";
    } else {
        waitUntil([&] {
            m_fromWindow += m_peer->readAll();
            return m_peer->state() == QAbstractSocket::UnconnectedState;
        });
        // Takes the bytes that arrived together with the end of the connection.
        m_fromWindow += m_peer->readAll();
        EXPECT_EQ(m_fromWindow, QByteArray()) << "the window sent something";
    }
    m_fromWindow.clear();
}

// The swap leaves m_errors empty, so errors taken here no longer fail TearDown.
QStringList PlayerWindowTest::takeErrors()
{
    QCoreApplication::processEvents();
    QStringList taken;
    taken.swap(m_errors);
    return taken;
}

void PlayerWindowTest::welcome(std::int32_t id, std::int32_t slot)
{
    deliver(hostMessage(THostCode::Welcome, welcomePayload(id, slot)));
    expectFromWindow(playerMessage(codeText(id) + '-', TPlayerCode::NickName, "Anna"));
}

bool PlayerWindowTest::aimingVisible() const
{
    return m_form->B_Feuern->isVisible() && m_form->E_Winkel->isVisible() && m_form->E_Winkel->editLabel()->isVisible() &&
           m_form->E_Speed->isVisible() && m_form->E_Speed->editLabel()->isVisible() && m_form->tb_winkel->isVisible() &&
           m_form->tb_speed->isVisible();
}

// Not the opposite of aimingVisible(): with some of the controls shown, both are false.
bool PlayerWindowTest::aimingHidden() const
{
    return !m_form->B_Feuern->isVisible() && !m_form->E_Winkel->isVisible() && !m_form->E_Winkel->editLabel()->isVisible() &&
           !m_form->E_Speed->isVisible() && !m_form->E_Speed->editLabel()->isVisible() && !m_form->tb_winkel->isVisible() &&
           !m_form->tb_speed->isVisible();
}

QString PlayerWindowTest::statusText() const
{
    return m_form->sb->currentMessage();
}

} // namespace krachberg::test
