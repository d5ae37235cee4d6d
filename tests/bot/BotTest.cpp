#include "bot/Bot.h"

#include "protocol/Messages.h"
#include "tests/support/Wait.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace krachberg {
namespace {

constexpr int WaitMs = 5000;

// A host of the test's own that sends what each test needs and keeps everything the computer
// player sends, one entry per read.
class BotTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }

    void join(TBotOptions options)
    {
        options.Address = QStringLiteral("127.0.0.1");
        options.Port = server.serverPort();
        nick = options.Nick;
        seen = 0;
        bot = std::make_unique<TBot>(options);
        bot->Open();
        ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }, WaitMs));
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this] { reads.append(peer->readAll()); });
    }

    void sendToBot(const QByteArray& message)
    {
        peer->write(message);
        peer->flush();
    }

    void sendState(std::int32_t code, const TSpiel& spiel)
    {
        const std::string state = spiel.StateToString();
        sendToBot(HostMessage(code, QByteArrayView(state.data(), static_cast<qsizetype>(state.size()))));
    }

    bool waitForReads(qsizetype count) { return waitUntil([&] { return reads.size() >= count; }, WaitMs); }

    QByteArray received() const { return reads.join(); }

    // That the computer player sends nothing more on what it has been sent so far, once it has
    // certainly decided: the welcome it had (sent again, it changes nothing) makes it answer
    // with its nick name at once, so everything sent before is read and every timer it set
    // for it is running; one of ours, started then and at least as long as theirs, runs out
    // after them; a second welcome's answer then comes after anything they sent.
    ::testing::AssertionResult sendsNothingMore(const QByteArray& welcome, int longestDelayMs = 0)
    {
        const QByteArray answer =
            PlayerMessage(WelcomePrefix(QByteArrayView(welcome).sliced(4)), PlayerCode::NickName, nick.toLatin1());
        const qsizetype before = received().size();
        sendToBot(welcome);
        if (!waitUntil([&] { return received().size() > before && received().endsWith(answer); }, WaitMs))
            return ::testing::AssertionFailure() << "no answer to the welcome";
        QTimer theirsAreDue;
        theirsAreDue.setSingleShot(true);
        theirsAreDue.start(longestDelayMs);
        if (!waitUntil([&] { return !theirsAreDue.isActive(); }, longestDelayMs + WaitMs))
            return ::testing::AssertionFailure() << "our timer did not run out";
        const qsizetype middle = received().size();
        sendToBot(welcome);
        if (!waitUntil([&] { return received().size() > middle && received().endsWith(answer); }, WaitMs))
            return ::testing::AssertionFailure() << "no answer to the second welcome";
        const QByteArray got = received().mid(seen);
        seen = received().size();
        if (got != answer + answer)
            return ::testing::AssertionFailure() << "it sent " << got.toStdString();
        return ::testing::AssertionSuccess();
    }

    // The next `expected.size()` bytes that the computer player sends, compared with expected.
    ::testing::AssertionResult sendsNext(const QByteArray& expected)
    {
        if (!waitUntil([&] { return received().size() >= seen + expected.size(); }, WaitMs))
            return ::testing::AssertionFailure() << "it sent only " << received().mid(seen).toStdString();
        const QByteArray got = received().mid(seen, expected.size());
        seen += expected.size();
        if (got != expected)
            return ::testing::AssertionFailure() << "it sent " << got.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Slots 1 and 2 on flat ground, 80 columns apart.
    static TSpiel Game(std::int32_t turn, std::int32_t gameMode = 0)
    {
        TSpiel spiel;
        for (std::int32_t i = 1; i <= FieldColumns; ++i)
            spiel.Heights[i] = 150;
        for (std::int32_t slot = 1; slot <= 2; ++slot) {
            spiel.Players[slot].Active = true;
            spiel.Players[slot].X = slot == 1 ? 60 : 140;
            spiel.Players[slot].Y = 150;
        }
        spiel.Turn = turn;
        spiel.GameMode = gameMode;
        spiel.Wind = -12;
        return spiel;
    }

    static TBotOptions NoDelay()
    {
        TBotOptions options;
        options.DelayMs = 0;
        return options;
    }

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QList<QByteArray> reads;
    // How much of what it sent the test has looked at.
    qsizetype seen = 0;
    QString nick;
    std::unique_ptr<TBot> bot;
};

TEST_F(BotTest, AnswersEveryWelcomeWithItsNickName)
{
    struct TCase {
        QByteArray Welcome;
        QString Nick;
        QByteArray Answer;
        std::int32_t Slot;
    };
    const TCase cases[] = {
        {"001:7,3", QStringLiteral("Computer"), "007-001:Computer", 3},
        {"999:12,4", QStringLiteral("Robo"), "012-002:Robo", 4},
        {"001:123,10", QStringLiteral("H\u00e4nsel"), "123-001:H\xe4nsel", 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Welcome.toStdString());
        reads.clear();
        TBotOptions options = NoDelay();
        options.Nick = c.Nick;
        join(options);
        sendToBot(c.Welcome);
        ASSERT_TRUE(waitForReads(1));
        EXPECT_EQ(reads.front(), c.Answer);
        EXPECT_EQ(bot->handler().PlayerNo(), c.Slot);
    }
}

TEST_F(BotTest, AsksToStartOnlyWhenInvitedAndOnlyWithStart)
{
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "--start" : "without --start");
        reads.clear();
        TBotOptions options = NoDelay();
        options.Start = start;
        join(options);
        sendToBot("001:1,1");
        ASSERT_TRUE(sendsNext("001-001:Computer"));
        // Waiting for players and a game that ended are no invitations.
        sendState(HostCode::WaitForPlayers, Game(1));
        sendState(HostCode::GameOver, Game(1));
        EXPECT_TRUE(sendsNothingMore("001:1,1"));

        sendState(HostCode::InviteToStart, Game(1));
        if (!start) {
            EXPECT_TRUE(sendsNothingMore("001:1,1"));
            continue;
        }
        EXPECT_TRUE(sendsNext("001-010:1"));
    }
}

TEST_F(BotTest, LeavesTheStartToAnotherPlayerWhoStartsFirst)
{
    // Slot 3 waits two stagger steps after the invitation; the game begins meanwhile.
    TBotOptions options;
    options.Start = true;
    options.DelayMs = 200;
    join(options);
    sendToBot("001:3,3");
    ASSERT_TRUE(sendsNext("003-001:Computer"));
    sendState(HostCode::InviteToStart, Game(1));
    sendState(HostCode::NextMove, Game(1));
    EXPECT_TRUE(sendsNothingMore("001:3,3", options.DelayMs + 2 * 250));
}

TEST_F(BotTest, FiresOnlyInItsTurnAndForItsOwnSlot)
{
    join(NoDelay());
    sendToBot("001:4,2");
    ASSERT_TRUE(sendsNext("004-001:Computer"));

    sendState(HostCode::NextMove, Game(1));
    TSpiel ownGunOut = Game(0);
    ownGunOut.Players[2].Damage = 100;
    sendState(HostCode::NextMove, ownGunOut);
    EXPECT_TRUE(sendsNothingMore("001:4,2")) << "fired out of turn";

    const TSpiel ownTurn = Game(2);
    sendState(HostCode::NextMove, ownTurn);
    const qsizetype before = reads.size();
    ASSERT_TRUE(waitForReads(before + 1));
    seen = received().size();
    const TPlayerMessage shot = ParsePlayerMessage(reads[before]);
    EXPECT_EQ(shot.Id, 4);
    EXPECT_EQ(shot.Code, PlayerCode::Shot);
    const TShotRequest request = ParseShotPayload(shot.Payload);
    EXPECT_EQ(request.Slot, 2);
    // The shot searched on the state that was sent, with that state's wind.
    const TShot best = FindBestShot(ownTurn, 2);
    EXPECT_EQ(request.Angle, best.Angle);
    EXPECT_EQ(request.Speed, best.Speed);

    EXPECT_TRUE(sendsNothingMore("001:4,2")) << "fired twice in one turn";
}

TEST_F(BotTest, FiresTogetherAgainOnlyOnceItsShotCameBack)
{
    join(NoDelay());
    sendToBot("001:1,1");
    ASSERT_TRUE(sendsNext("001-001:Computer"));
    sendState(HostCode::NextMove, Game(0, 1));
    ASSERT_TRUE(waitUntil([&] { return received().size() > seen; }, WaitMs));
    EXPECT_TRUE(received().mid(seen).startsWith("001-020:1,"));
    seen = received().size();

    // Another player's shot came first: the own one is still on its way.
    TSpiel otherShot = Game(0, 1);
    otherShot.LastShot = MakeShot(2, 100, 40, -12);
    sendState(HostCode::NextMove, otherShot);
    EXPECT_TRUE(sendsNothingMore("001:1,1"));

    TSpiel ownShot = Game(0, 1);
    ownShot.LastShot = MakeShot(1, 45, 40, -12);
    sendState(HostCode::NextMove, ownShot);
    ASSERT_TRUE(waitUntil([&] { return received().size() > seen; }, WaitMs));
    EXPECT_EQ(ParsePlayerMessage(received().mid(seen)).Code, PlayerCode::Shot);
}

TEST_F(BotTest, EndsWhenTheHostClosesTheConnection)
{
    join(NoDelay());
    QSignalSpy finished(bot.get(), &TBot::finished);
    sendToBot("001:1,1");
    ASSERT_TRUE(waitForReads(1));
    peer->disconnectFromHost();
    EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }, WaitMs));
}

} // namespace
} // namespace krachberg
