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
    void SetUp() override { ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0)); }

    void join(TBotOptions options)
    {
        options.address = QStringLiteral("127.0.0.1");
        options.port = m_server.serverPort();
        m_nick = options.nick;
        m_seen = 0;
        m_bot = std::make_unique<TBot>(options);
        m_bot->open();
        ASSERT_TRUE(waitUntil([&] { return m_server.hasPendingConnections(); }, WaitMs));
        m_peer = m_server.nextPendingConnection();
        QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] { m_reads.append(m_peer->readAll()); });
    }

    void sendToBot(const QByteArray& message)
    {
        m_peer->write(message);
        m_peer->flush();
    }

    void sendState(THostCode code, const TSpiel& spiel)
    {
        const std::string state = spiel.StateToString();
        sendToBot(hostMessage(code, QByteArrayView(state.data(), static_cast<qsizetype>(state.size()))));
    }

    bool waitForReads(qsizetype count) { return waitUntil([&] { return m_reads.size() >= count; }, WaitMs); }

    QByteArray received() const { return m_reads.join(); }

    // That the computer player sends nothing more on what it has been sent so far, once it has
    // certainly decided: the welcome it had (sent again, it changes nothing) makes it answer
    // with its nick name at once, so everything sent before is read and every timer it set
    // for it is running; one of ours, started then and at least as long as theirs, runs out
    // after them; a second welcome's answer then comes after anything they sent.
    ::testing::AssertionResult sendsNothingMore(const QByteArray& welcome, int longestDelayMs = 0)
    {
        const QByteArray answer =
            playerMessage(welcomePrefix(QByteArrayView(welcome).sliced(4)), TPlayerCode::NickName, m_nick.toLatin1());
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
        const QByteArray got = received().mid(m_seen);
        m_seen = received().size();
        if (got != answer + answer)
            return ::testing::AssertionFailure() << "it sent " << got.toStdString();
        return ::testing::AssertionSuccess();
    }

    // That the computer player has handled everything sent to it so far, and that every wait
    // of at most longestDelayMs it started for it is over, without an answer of its own to
    // wait for (it may hold no slot): a chat line it prints after the rest, a timer of ours as
    // long as its own, then a second chat line; what it sent before that is read here.
    ::testing::AssertionResult handledAll(int longestDelayMs = 0)
    {
        QStringList lines;
        const QMetaObject::Connection logged =
            QObject::connect(m_bot.get(), &TBot::logLine, m_bot.get(), [&](const QString& line) { lines << line; });
        auto printed = [&](const QByteArray& text) {
            sendToBot(hostMessage(THostCode::Chat, text));
            return waitUntil([&] { return lines.contains(QStringLiteral("chat: ") + QString::fromLatin1(text)); }, WaitMs);
        };
        const bool first = printed("probe");
        QTimer theirsAreDue;
        theirsAreDue.setSingleShot(true);
        theirsAreDue.start(longestDelayMs);
        const bool due = waitUntil([&] { return !theirsAreDue.isActive(); }, longestDelayMs + WaitMs);
        const bool second = printed("probe again");
        QObject::disconnect(logged);
        if (!first || !due || !second)
            return ::testing::AssertionFailure() << "the computer player did not print the chat lines";
        // Its sends went out before it printed the second line.
        if (m_peer->waitForReadyRead(0) || m_peer->bytesAvailable() > 0)
            m_reads.append(m_peer->readAll());
        return ::testing::AssertionSuccess();
    }

    // The next `expected.size()` bytes that the computer player sends, compared with expected.
    ::testing::AssertionResult sendsNext(const QByteArray& expected)
    {
        if (!waitUntil([&] { return received().size() >= m_seen + expected.size(); }, WaitMs))
            return ::testing::AssertionFailure() << "it sent only " << received().mid(m_seen).toStdString();
        const QByteArray got = received().mid(m_seen, expected.size());
        m_seen += expected.size();
        if (got != expected)
            return ::testing::AssertionFailure() << "it sent " << got.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Slots 1 and 2 on flat ground, 80 columns apart.
    static TSpiel gameWithTurn(std::int32_t turn, TGameMode gameMode = TGameMode::TakeTurns)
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

    static TBotOptions noDelay()
    {
        TBotOptions options;
        options.delayMs = 0;
        return options;
    }

    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
    QList<QByteArray> m_reads;
    // How much of what it sent the test has looked at.
    qsizetype m_seen = 0;
    QString m_nick;
    std::unique_ptr<TBot> m_bot;
};

TEST_F(BotTest, AnswersEveryWelcomeWithItsNickName)
{
    struct TCase {
        QByteArray welcome;
        QString nick;
        QByteArray answer;
        std::int32_t slot;
    };
    const TCase cases[] = {
        {"001:7,3", QStringLiteral("Computer"), "007-001:Computer", 3},
        {"999:12,4", QStringLiteral("Robo"), "012-002:Robo", 4},
        {"001:123,10", QStringLiteral("H\u00e4nsel"), "123-001:H\xe4nsel", 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.welcome.toStdString());
        m_reads.clear();
        TBotOptions options = noDelay();
        options.nick = c.nick;
        join(options);
        sendToBot(c.welcome);
        ASSERT_TRUE(waitForReads(1));
        EXPECT_EQ(m_reads.front(), c.answer);
        EXPECT_EQ(m_bot->session().PlayerNo(), c.slot);
    }
}

TEST_F(BotTest, AsksToStartOnlyWhenInvitedAndOnlyWithStart)
{
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "--start" : "without --start");
        m_reads.clear();
        TBotOptions options = noDelay();
        options.start = start;
        join(options);
        sendToBot("001:1,1");
        ASSERT_TRUE(sendsNext("001-001:Computer"));
        // Waiting for players and a game that ended are no invitations.
        sendState(THostCode::WaitForPlayers, gameWithTurn(1));
        sendState(THostCode::GameOver, gameWithTurn(1));
        EXPECT_TRUE(sendsNothingMore("001:1,1"));

        sendState(THostCode::InviteToStart, gameWithTurn(1));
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
    options.start = true;
    options.delayMs = 200;
    join(options);
    sendToBot("001:3,3");
    ASSERT_TRUE(sendsNext("003-001:Computer"));
    sendState(THostCode::InviteToStart, gameWithTurn(1));
    sendState(THostCode::NextMove, gameWithTurn(1));
    EXPECT_TRUE(sendsNothingMore("001:3,3", options.delayMs + 2 * 250));
}

TEST_F(BotTest, FiresOnlyInItsTurnAndForItsOwnSlot)
{
    join(noDelay());
    sendToBot("001:4,2");
    ASSERT_TRUE(sendsNext("004-001:Computer"));

    sendState(THostCode::NextMove, gameWithTurn(1));
    TSpiel ownGunOut = gameWithTurn(0);
    ownGunOut.Players[2].Damage = OutDamage;
    sendState(THostCode::NextMove, ownGunOut);
    EXPECT_TRUE(sendsNothingMore("001:4,2")) << "fired out of turn";

    const TSpiel ownTurn = gameWithTurn(2);
    sendState(THostCode::NextMove, ownTurn);
    const qsizetype before = m_reads.size();
    ASSERT_TRUE(waitForReads(before + 1));
    m_seen = received().size();
    const TPlayerMessage shot = parsePlayerMessage(m_reads[before]);
    EXPECT_EQ(shot.id, 4);
    EXPECT_EQ(shot.code, TPlayerCode::Shot);
    const TShotRequest request = parseShotPayload(shot.payload);
    EXPECT_EQ(request.slot, 2);
    // The shot searched on the state that was sent, with that state's wind.
    const TShot best = findBestShot(ownTurn, 2);
    EXPECT_EQ(request.angle, best.Angle);
    EXPECT_EQ(request.speed, best.Speed);

    EXPECT_TRUE(sendsNothingMore("001:4,2")) << "fired twice in one turn";
}

TEST_F(BotTest, FiresTogetherAgainOnlyOnceItsShotCameBack)
{
    join(noDelay());
    sendToBot("001:1,1");
    ASSERT_TRUE(sendsNext("001-001:Computer"));
    sendState(THostCode::NextMove, gameWithTurn(0, TGameMode::FireTogether));
    ASSERT_TRUE(waitUntil([&] { return received().size() > m_seen; }, WaitMs));
    EXPECT_TRUE(received().mid(m_seen).startsWith("001-020:1,"));
    m_seen = received().size();

    // Another player's shot came first: the own one is still on its way.
    TSpiel otherShot = gameWithTurn(0, TGameMode::FireTogether);
    otherShot.LastShot = MakeShot(2, 100, 40, -12);
    sendState(THostCode::NextMove, otherShot);
    EXPECT_TRUE(sendsNothingMore("001:1,1"));

    TSpiel ownShot = gameWithTurn(0, TGameMode::FireTogether);
    ownShot.LastShot = MakeShot(1, 45, 40, -12);
    sendState(THostCode::NextMove, ownShot);
    ASSERT_TRUE(waitUntil([&] { return received().size() > m_seen; }, WaitMs));
    EXPECT_EQ(parsePlayerMessage(received().mid(m_seen)).code, TPlayerCode::Shot);
}

// Firing together, levels 1 and 2 wait a person's reaction before a shot; a longer delay of
// its own still counts, and level 3 and taking turns keep the delay alone.
TEST_F(BotTest, FiringTogetherTheLowerLevelsWaitAReactionTimeBeforeEachShot)
{
    struct TCase {
        std::int32_t level;
        TGameMode gameMode;
        std::int32_t delayMs;
        std::int32_t shortest;
        std::int32_t longest;
    };
    constexpr TGameMode Together = TGameMode::FireTogether;
    constexpr TGameMode Turns = TGameMode::TakeTurns;
    for (const TCase& c : {TCase{1, Together, 0, MinReactionMs, MaxReactionMs},
                           TCase{2, Together, 0, MinReactionMs, MaxReactionMs}, TCase{2, Together, 5000, 5000, 5000},
                           TCase{3, Together, 0, 0, 0}, TCase{1, Turns, 0, 0, 0}, TCase{2, Turns, 800, 800, 800}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", mode " << static_cast<int>(c.gameMode)
                                        << ", delay " << c.delayMs);
        TBotOptions options;
        options.level = c.level;
        options.delayMs = c.delayMs;
        options.seed = 3;
        join(options);
        sendToBot("001:1,1");
        ASSERT_TRUE(sendsNext("001-001:Computer"));
        sendState(THostCode::NextMove, gameWithTurn(c.gameMode == Together ? 0 : 1, c.gameMode));
        ASSERT_TRUE(waitUntil([&] { return m_bot->session().State() == TPlayState::MayFire; }, WaitMs));
        if (c.longest == 0) {
            // Without any wait the shot may be out already.
            EXPECT_LE(m_bot->plannedFireWaitMs(), 0);
        } else {
            EXPECT_GE(m_bot->plannedFireWaitMs(), c.shortest);
            EXPECT_LE(m_bot->plannedFireWaitMs(), c.longest);
        }
        m_bot.reset();
        m_reads.clear();
        m_seen = 0;
    }
}

// Messages that Qt prints, collected while a test runs: a timer given a negative interval
// says so here and never fires.
QStringList& qtWarnings()
{
    static QStringList warnings;
    return warnings;
}

class TCollectQtWarnings {
public:
    TCollectQtWarnings()
    {
        qtWarnings().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            qtWarnings() << text;
        });
    }
    ~TCollectQtWarnings() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous = nullptr;
};

bool isStartOrShot(const QByteArray& read)
{
    const qsizetype colon = read.indexOf(':');
    return colon >= 3 && (read.sliced(colon - 3, 3) == "010" || read.sliced(colon - 3, 3) == "020");
}

// Welcomes that give no slot of 1..10, and delays at the ends of their range: whatever the
// computer player is told, it computes its waits without overflow, and it neither asks to
// start nor fires for a slot it does not hold.
TEST_F(BotTest, OddWelcomesAndOptionValuesGiveNoOverflowAndNoStartForASlotNotHeld)
{
    struct TCase {
        const char* name;
        std::int32_t delayMs;
        QList<QByteArray> welcomes;
        bool holdsSlot;
    };
    const TCase cases[] = {
        {"slot 0", 0, {"001:5,0"}, false},
        {"slot no number", 0, {"001:5,abc"}, false},
        {"empty welcome", 0, {"001:"}, false},
        {"slot 11", 0, {"001:5,11"}, false},
        {"host full", 0, {"001:5,-1"}, false},
        {"largest slot", 0, {"001:5,2147483647"}, false},
        {"smallest slot", 0, {"001:5,-2147483648"}, false},
        {"running game, smallest slot", 0, {"999:5,-2147483648"}, false},
        {"a slot, then a welcome without one", 0, {"001:5,2", "001:5,abc"}, false},
        {"largest delay, last slot", 2147483647, {"001:5,10"}, true},
        {"negative delay counts as none", -2147483647 - 1, {"001:5,1"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCollectQtWarnings warnings;
        m_reads.clear();
        TBotOptions options;
        options.start = true;
        options.delayMs = c.delayMs;
        join(options);
        for (const QByteArray& welcome : c.welcomes)
            sendToBot(welcome);
        ASSERT_TRUE(handledAll());
        sendState(THostCode::InviteToStart, gameWithTurn(1));
        if (c.delayMs < 0) {
            ASSERT_TRUE(waitUntil([&] { return m_reads.contains("005-010:1"); }, WaitMs));
        } else {
            ASSERT_TRUE(handledAll());
        }
        // Every gun in, fire together: a player with a slot may fire now.
        TSpiel together = gameWithTurn(0, TGameMode::FireTogether);
        for (std::int32_t slot = 3; slot <= SlotCount; ++slot)
            together.Players[slot] = together.Players[1];
        sendState(THostCode::NextMove, together);
        ASSERT_TRUE(handledAll());
        if (!c.holdsSlot) {
            for (const QByteArray& read : m_reads)
                EXPECT_FALSE(isStartOrShot(read)) << read.toStdString();
        }
        if (c.delayMs == 2147483647) {
            EXPECT_EQ(m_reads, QList<QByteArray>{"005-001:Computer"}) << "a wait of 24 days is not over yet";
        }
        EXPECT_EQ(qtWarnings(), QStringList());
        m_bot.reset();
    }
}

// One start answers one invitation, and an invitation that crossed the own start on its way
// (the host invited again before it saw the start) is the same one: a second start right
// behind the first would restart the game or arrive glued to it.
TEST_F(BotTest, SendsOneStartPerInvitation)
{
    TBotOptions options = noDelay();
    options.start = true;
    join(options);
    sendToBot("001:1,1");
    ASSERT_TRUE(waitForReads(1));

    const std::string state = gameWithTurn(1).StateToString();
    const QByteArray invite = hostMessage(THostCode::InviteToStart, QByteArrayView(state.data(), qsizetype(state.size())));
    sendToBot(invite + invite);
    ASSERT_TRUE(waitForReads(2));
    EXPECT_EQ(m_reads[1], "001-010:1");
    sendState(THostCode::InviteToStart, gameWithTurn(1));
    sendState(THostCode::InviteToStart, gameWithTurn(1));
    ASSERT_TRUE(handledAll());
    EXPECT_EQ(m_reads.size(), 2) << "a second start for the same invitation";

    // The game began; a later invitation (the game ended by a leave) is a new one.
    sendState(THostCode::NextMove, gameWithTurn(2));
    sendState(THostCode::InviteToStart, gameWithTurn(1));
    ASSERT_TRUE(waitForReads(3));
    EXPECT_EQ(m_reads[2], "001-010:1");
    ASSERT_TRUE(handledAll());
    EXPECT_EQ(m_reads.size(), 3);
}

// Taking turns, each turn given allows one shot: the same turn told again allows none, and a
// turn given anew allows one even when the host passed the last one on before the shot came.
TEST_F(BotTest, FiresOncePerTurnGivenWhenTakingTurns)
{
    join(noDelay());
    sendToBot("001:2,2");
    ASSERT_TRUE(waitForReads(1));
    TSpiel turn = gameWithTurn(2);
    turn.LastShot = MakeShot(1, 120, 40, -12);
    sendState(THostCode::NextMove, turn);
    ASSERT_TRUE(waitForReads(2));
    EXPECT_EQ(parsePlayerMessage(m_reads[1]).code, TPlayerCode::Shot);

    // Told again (another player left meanwhile): still the same turn.
    sendState(THostCode::NextMove, turn);
    ASSERT_TRUE(handledAll());
    EXPECT_EQ(m_reads.size(), 2) << "two shots in one turn";

    // The turn went on without the shot, and comes back.
    TSpiel other = gameWithTurn(1);
    other.LastShot = MakeShot(1, 100, 40, -12);
    sendState(THostCode::NextMove, other);
    TSpiel again = gameWithTurn(2);
    again.LastShot = MakeShot(1, 80, 40, -12);
    sendState(THostCode::NextMove, again);
    ASSERT_TRUE(waitForReads(3));
    EXPECT_EQ(parsePlayerMessage(m_reads[2]).code, TPlayerCode::Shot);
    ASSERT_TRUE(handledAll());
    EXPECT_EQ(m_reads.size(), 3);
}

// With --start, the game over of a game it played invites it to the next one. A game it only
// watched (it joined while the game ran) is no game of its own, and a second game over (firing
// together, a shot still on its way is fired after the end) leaves the planned start alone.
TEST_F(BotTest, StartsTheNextGameAfterAGameItPlayed)
{
    TBotOptions options;
    options.start = true;
    options.delayMs = 100;
    join(options);
    sendToBot("999:1,1");
    ASSERT_TRUE(waitForReads(1));
    EXPECT_EQ(m_reads[0], "001-002:Computer");
    TSpiel watched = gameWithTurn(2);
    watched.Players[1].Damage = OutDamage;
    sendState(THostCode::NextMove, watched);
    sendState(THostCode::GameOver, watched);
    ASSERT_TRUE(handledAll(options.delayMs));
    EXPECT_EQ(m_reads.size(), 1) << "started after a game it did not play";
    EXPECT_EQ(m_bot->gamesPlayed(), 0);

    sendState(THostCode::InviteToStart, gameWithTurn(1));
    ASSERT_TRUE(waitForReads(2));
    EXPECT_EQ(m_reads[1], "001-010:1");
    sendState(THostCode::NextMove, gameWithTurn(2));
    sendState(THostCode::GameOver, gameWithTurn(2));
    sendState(THostCode::GameOver, gameWithTurn(2));
    ASSERT_TRUE(waitForReads(3));
    EXPECT_EQ(m_reads[2], "001-010:1") << "no start for the next game";
    EXPECT_EQ(m_bot->gamesPlayed(), 1);
    ASSERT_TRUE(handledAll(options.delayMs));
    EXPECT_EQ(m_reads.size(), 3);
}

// After --games games it leaves with the farewell, closes and ends; a computer player without
// --games plays on.
TEST_F(BotTest, LeavesAfterItsGames)
{
    for (const std::int32_t games : {0, 2}) {
        SCOPED_TRACE(games);
        m_reads.clear();
        TBotOptions options = noDelay();
        options.games = games;
        join(options);
        QSignalSpy finished(m_bot.get(), &TBot::finished);
        sendToBot("001:1,1");
        ASSERT_TRUE(waitForReads(1));
        for (int game = 1; game <= 3; ++game) {
            // Not its turn: it has nothing to send in these games.
            sendState(THostCode::NextMove, gameWithTurn(2));
            sendState(THostCode::GameOver, gameWithTurn(2));
        }
        if (games == 0) {
            ASSERT_TRUE(handledAll());
            EXPECT_EQ(m_reads.size(), 1);
            EXPECT_EQ(m_bot->gamesPlayed(), 3);
            EXPECT_EQ(finished.size(), 0);
            continue;
        }
        ASSERT_TRUE(waitForReads(2));
        EXPECT_EQ(m_reads[1], "001-999:Bye");
        EXPECT_TRUE(finished.size() == 1 || finished.wait(WaitMs));
        EXPECT_EQ(m_bot->gamesPlayed(), games);
        EXPECT_TRUE(waitUntil([&] { return m_peer->state() == QAbstractSocket::UnconnectedState; }, WaitMs))
            << "the connection stays open";
        EXPECT_EQ(m_reads.size(), 2);
    }
}

TEST_F(BotTest, EndsWhenTheHostClosesTheConnection)
{
    join(noDelay());
    QSignalSpy finished(m_bot.get(), &TBot::finished);
    sendToBot("001:1,1");
    ASSERT_TRUE(waitForReads(1));
    m_peer->disconnectFromHost();
    EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }, WaitMs));
}

// With --reconnect it comes back after a lost connection, answers both welcomes of a host that
// gives its gun back, fires on its turn and counts the game; a host that then refuses the
// connection has ended, and so does the computer player, well before its time to try is over.
TEST_F(BotTest, ComesBackAfterALostConnectionUntilTheHostIsGone)
{
    TBotOptions options = noDelay();
    options.reconnectS = 60;
    options.reconnectIntervalMs = 100;
    join(options);
    QSignalSpy finished(m_bot.get(), &TBot::finished);
    QStringList lines;
    QObject::connect(m_bot.get(), &TBot::logLine, m_bot.get(), [&](const QString& line) { lines << line; });
    sendToBot("001:1,1");
    ASSERT_TRUE(sendsNext("001-001:Computer"));
    sendState(THostCode::NextMove, gameWithTurn(2));
    ASSERT_TRUE(handledAll());

    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return m_server.hasPendingConnections(); }, WaitMs)) << "it did not come back";
    EXPECT_EQ(finished.size(), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Verbindung zum Server beendet."))) << lines.join('\n').toStdString();
    m_reads.clear();
    m_seen = 0;
    m_peer = m_server.nextPendingConnection();
    QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] { m_reads.append(m_peer->readAll()); });
    ASSERT_TRUE(waitUntil([&] { return m_bot->isConnected(); }, WaitMs));
    EXPECT_FALSE(m_bot->isReconnecting());

    sendToBot("999:4,3");
    ASSERT_TRUE(sendsNext("004-002:Computer"));
    sendToBot("001:4,1");
    ASSERT_TRUE(sendsNext("004-001:Computer"));
    sendState(THostCode::NextMove, gameWithTurn(1));
    ASSERT_TRUE(sendsNext("004-020:1,"));
    sendState(THostCode::GameOver, gameWithTurn(2));
    ASSERT_TRUE(handledAll());
    EXPECT_EQ(m_bot->gamesPlayed(), 1) << "the game it came back to is one it played";

    m_server.close();
    m_peer->disconnectFromHost();
    ASSERT_TRUE(finished.size() == 1 || finished.wait(WaitMs)) << lines.join('\n').toStdString();
    EXPECT_FALSE(m_bot->isReconnecting());
}

// Joining a game that runs without it, after coming back, counts no game.
TEST_F(BotTest, AGameItCameBackToWithoutItsGunIsNoGamePlayed)
{
    TBotOptions options = noDelay();
    options.reconnectS = 60;
    options.reconnectIntervalMs = 100;
    join(options);
    sendToBot("001:1,1");
    ASSERT_TRUE(sendsNext("001-001:Computer"));
    sendState(THostCode::NextMove, gameWithTurn(2));
    ASSERT_TRUE(handledAll());
    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return m_server.hasPendingConnections(); }, WaitMs));
    m_reads.clear();
    m_seen = 0;
    m_peer = m_server.nextPendingConnection();
    QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] { m_reads.append(m_peer->readAll()); });
    sendToBot("999:5,3");
    ASSERT_TRUE(sendsNext("005-002:Computer"));
    TSpiel without = gameWithTurn(2);
    without.Players[3].Active = true;
    without.Players[3].Damage = OutDamage;
    sendState(THostCode::NextMove, without);
    sendState(THostCode::GameOver, without);
    ASSERT_TRUE(handledAll());
    EXPECT_EQ(m_bot->gamesPlayed(), 0);
}

} // namespace
} // namespace krachberg
