#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"
#include "tests/support/Program.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace krachberg {
namespace {

using test::TProgram;

constexpr int StartMs = 10000;
constexpr int GameMs = 60000;
constexpr int EndMs = 10000;

// Stands between the computer players and the host and keeps what goes each way, one entry
// per read, so that the test sees the very bytes that the host sees.
class TRelay : public QObject {
public:
    struct TLink {
        QTcpSocket* bot = nullptr;
        QTcpSocket* host = nullptr;
        QList<QByteArray> fromBot;
        QList<QByteArray> toBot;
        // Both directions in the order the relay passed them on; true: from the bot.
        QList<std::pair<bool, QByteArray>> both;
    };

    explicit TRelay(quint16 hostPort) : m_hostPort(hostPort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* bot = m_server.nextPendingConnection())
                link(bot);
        });
    }

    // The sockets go first: none of their last notifications may reach a link that is gone.
    ~TRelay() override
    {
        for (const auto& l : m_links) {
            for (QTcpSocket* socket : {l->bot, l->host}) {
                socket->disconnect(this);
                socket->abort();
                delete socket;
            }
        }
    }

    quint16 port() const { return m_server.serverPort(); }
    const std::vector<std::unique_ptr<TLink>>& links() const { return m_links; }

private:
    void link(QTcpSocket* bot)
    {
        auto l = std::make_unique<TLink>();
        TLink* raw = l.get();
        raw->bot = bot;
        raw->host = new QTcpSocket(this);
        connect(bot, &QTcpSocket::readyRead, this, [raw] {
            const QByteArray bytes = raw->bot->readAll();
            raw->fromBot.append(bytes);
            raw->both.append({true, bytes});
            raw->host->write(bytes);
        });
        connect(raw->host, &QTcpSocket::readyRead, this, [raw] {
            const QByteArray bytes = raw->host->readAll();
            raw->toBot.append(bytes);
            raw->both.append({false, bytes});
            raw->bot->write(bytes);
        });
        connect(raw->host, &QTcpSocket::disconnected, this, [raw] { raw->bot->disconnectFromHost(); });
        connect(bot, &QTcpSocket::disconnected, this, [raw] { raw->host->disconnectFromHost(); });
        raw->host->connectToHost(QHostAddress::LocalHost, m_hostPort);
        m_links.push_back(std::move(l));
    }

    quint16 m_hostPort;
    QTcpServer m_server;
    std::vector<std::unique_ptr<TLink>> m_links;
};

// The messages of one player in one read: each begins with the player's prefix.
QList<QByteArray> splitAt(const QByteArray& read, const QByteArray& prefix)
{
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (from < read.size()) {
        const qsizetype next = read.indexOf(prefix, from + 1);
        const qsizetype end = next < 0 ? read.size() : next;
        parts << read.sliced(from, end - from);
        from = end;
    }
    return parts;
}

// A dedicated host and two computer players with --start --delay 0, each in its own process.
class BotGameTest : public testing::TestWithParam<const char*> {
protected:
    const QStringList& hostLines() const { return m_host->lines(); }

    bool hostSaid(const QString& line)
    {
        return waitUntil([&] { return hostLines().contains(line); }, GameMs);
    }

    static std::unique_ptr<TProgram> startBot(quint16 port, const char* nick, const char* seed,
                                              const QStringList& more = {})
    {
        return std::make_unique<TProgram>(
            QStringList{QStringLiteral("--bot"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                        QString::number(port), QStringLiteral("--nick"), QString::fromLatin1(nick),
                        QStringLiteral("--seed"), QString::fromLatin1(seed), QStringLiteral("--start"),
                        QStringLiteral("--delay"), QStringLiteral("0")} +
            more);
    }

    // Starts the dedicated host in the test's mode and returns the port it listens on, 0 when
    // it does not say.
    quint16 startHost()
    {
        m_host = std::make_unique<TProgram>(QStringList{QStringLiteral("--server"), QStringLiteral("--port"),
                                                        QStringLiteral("0"), QStringLiteral("--seed"),
                                                        QStringLiteral("5"), QStringLiteral("--mode"),
                                                        QString::fromLatin1(GetParam())});
        return m_host->listeningPort(StartMs);
    }

    // Each ended: it ended by itself within EndMs, with status 0.
    static bool endsWell(TProgram& program, int ms = EndMs)
    {
        return program.waitFinished(ms) && program.exitCode() == 0;
    }

    // Killed, if still running, when the test ends.
    std::unique_ptr<TProgram> m_host;
    std::unique_ptr<TProgram> m_botA;
    std::unique_ptr<TProgram> m_botB;
};

TEST_P(BotGameTest, TwoComputerPlayersPlayAGameToItsEnd)
{
    const bool turns = QByteArray(GetParam()) == "turns";
    const quint16 hostPort = startHost();
    ASSERT_NE(hostPort, 0);

    TRelay relay(hostPort);
    // One after the other, as players come: the second's welcome must not share a read with
    // the invitation that the first one's answer brings.
    // The relay listens on when the host has gone, so a computer player that comes back
    // would try for its whole time: these end with the connection.
    const QStringList endWithConnection{QStringLiteral("--reconnect"), QStringLiteral("0")};
    m_botA = startBot(relay.port(), "Anna", "1", endWithConnection);
    ASSERT_TRUE(hostSaid(QStringLiteral("nick name 1: Anna")));
    m_botB = startBot(relay.port(), "Ben", "2", endWithConnection);
    ASSERT_TRUE(hostSaid(QStringLiteral("game over")));

    // The relay must go on passing the host's leaving to the computer players meanwhile: the
    // waiting runs the event loop.
    ASSERT_TRUE(m_host->sendSignal(SIGTERM));
    ASSERT_TRUE(m_host->waitFinished(EndMs));
    // The host has gone: the computer players end with it.
    for (TProgram* bot : {m_botA.get(), m_botB.get()})
        EXPECT_TRUE(endsWell(*bot)) << bot->output().toStdString();

    ASSERT_EQ(relay.links().size(), 2u);
    int shots = 0;
    for (const auto& link : relay.links()) {
        ASSERT_FALSE(link->toBot.isEmpty());
        ASSERT_FALSE(link->fromBot.isEmpty());
        const THostMessage welcome = parseHostMessage(link->toBot.front());
        ASSERT_EQ(welcome.code, THostCode::Welcome);
        const QByteArray prefix = welcomePrefix(welcome.payload);
        const std::int32_t slot = welcomeSlot(welcome.payload);
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        EXPECT_TRUE(link->fromBot.front().startsWith(prefix + "001:")) << "welcome not answered";
        for (const QByteArray& read : link->fromBot) {
            const TPlayerMessage m = parsePlayerMessage(read);
            EXPECT_EQ(QByteArray(read).left(4), prefix);
            if (m.code != TPlayerCode::Shot)
                continue;
            ++shots;
            EXPECT_EQ(parseShotPayload(m.payload).slot, slot) << "a shot for another slot";
        }
        THostMessageFramer framer;
        bool gameOver = false;
        for (const QByteArray& read : link->toBot)
            for (const QByteArray& message : framer.take(read))
                gameOver = gameOver || message.startsWith("006:");
        EXPECT_TRUE(gameOver) << "no 006: reached this player";
    }
    EXPECT_GT(shots, 0);

    // The host's log: every connection named, and in take-turns mode every shot fired by the
    // slot whose turn it was.
    const QRegularExpression connection(QStringLiteral("^connection (\\d+): slot"));
    const QRegularExpression turn(QStringLiteral("^(?:start \\d+: turn|next turn: slot) (\\d+)"));
    const QRegularExpression shot(QStringLiteral("^shot \\d+: slot (\\d+),"));
    const QStringList lines = hostLines();
    int current = -1;
    bool over = false;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        if (const auto m = connection.match(line); m.hasMatch()) {
            const QString named = QStringLiteral("nick name %1: ").arg(m.captured(1));
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& l) { return l.startsWith(named); }));
        }
        if (const auto m = turn.match(line); m.hasMatch())
            current = m.captured(1).toInt();
        if (line == QStringLiteral("game over"))
            over = true;
        const auto m = shot.match(line);
        if (!m.hasMatch() || !turns)
            continue;
        EXPECT_FALSE(over) << "a shot after the game ended";
        EXPECT_EQ(m.captured(1).toInt(), current) << "a shot out of turn";
    }
}

// Computer players play whole evenings on their own: with --start the next game begins after
// each game over, and with --games 3 both leave after the third, with the farewell, and end.
TEST_P(BotGameTest, ComputerPlayersPlayTheirGamesAndLeave)
{
    constexpr int Games = 3;
    const quint16 hostPort = startHost();
    ASSERT_NE(hostPort, 0);
    TRelay relay(hostPort);
    const QStringList games{QStringLiteral("--games"), QString::number(Games)};
    m_botA = startBot(relay.port(), "Anna", "1", games);
    ASSERT_TRUE(hostSaid(QStringLiteral("nick name 1: Anna")));
    m_botB = startBot(relay.port(), "Ben", "2", games);

    // They end on their own, the host still running.
    for (TProgram* bot : {m_botA.get(), m_botB.get()})
        ASSERT_TRUE(endsWell(*bot, GameMs * Games)) << bot->output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return hostLines().filter(QStringLiteral("leave ")).size() == 2; }, EndMs));
    EXPECT_EQ(m_host->process().state(), QProcess::Running);

    // The host's log: a start, then a game over, three times; then both leave. Firing
    // together, the shot that was on its way when a game ended is fired as well and tells the
    // game over once more; that is still the same game over. The second computer player asks
    // to start a little later than the first and only when no game began meanwhile; on a
    // loaded machine its start can still cross the first one's game, which restarts that game.
    // Each computer player's own starts are checked below.
    const QStringList lines = hostLines();
    QStringList events;
    for (const QString& line : lines) {
        QString event;
        if (line.startsWith(QStringLiteral("start ")))
            event = QStringLiteral("start");
        else if (line == QStringLiteral("game over"))
            event = line;
        else if (line.startsWith(QStringLiteral("leave ")))
            event = QStringLiteral("leave");
        if (!event.isEmpty() && !(event != QStringLiteral("leave") && !events.isEmpty() && events.back() == event))
            events << event;
    }
    const QStringList expected{QStringLiteral("start"), QStringLiteral("game over"), QStringLiteral("start"),
                               QStringLiteral("game over"), QStringLiteral("start"), QStringLiteral("game over"),
                               QStringLiteral("leave"), QStringLiteral("leave")};
    EXPECT_EQ(events, expected) << lines.join(QLatin1Char('\n')).toStdString();

    // What each computer player sent: messages that read as they should, never two starts
    // without an answer from the host between them, and the farewell last. Two messages can
    // share a read: firing together, a shot sent just before the game over and the farewell
    // after it may reach the relay together.
    ASSERT_EQ(relay.links().size(), 2u);
    for (const auto& link : relay.links()) {
        ASSERT_FALSE(link->toBot.isEmpty());
        const THostMessage welcome = parseHostMessage(link->toBot.front());
        const QByteArray prefix = welcomePrefix(welcome.payload);
        const std::int32_t slot = welcomeSlot(welcome.payload);
        SCOPED_TRACE(prefix.toStdString());
        bool startUnanswered = false;
        int starts = 0;
        THostMessageFramer framer;
        for (const auto& [fromBot, bytes] : link->both) {
            if (!fromBot) {
                for (const QByteArray& message : framer.take(bytes))
                    if (isStateCode(parseHostMessage(message).code) && !message.startsWith("003:"))
                        startUnanswered = false;
                continue;
            }
            for (const QByteArray& message : splitAt(bytes, prefix)) {
                SCOPED_TRACE(message.toStdString());
                const TPlayerMessage m = parsePlayerMessage(message);
                if (m.code == TPlayerCode::Shot) {
                    EXPECT_EQ(parseShotPayload(m.payload).slot, slot);
                }
                if (m.code != TPlayerCode::Start)
                    continue;
                EXPECT_EQ(m.payload, QByteArray::number(slot));
                ++starts;
                EXPECT_FALSE(startUnanswered) << "two starts in a row";
                startUnanswered = true;
            }
        }
        EXPECT_LE(starts, Games);
        ASSERT_FALSE(link->fromBot.isEmpty());
        EXPECT_TRUE(link->fromBot.back().endsWith(prefix + "999:Bye"));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BotGameTest, testing::Values("turns", "together"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "turns" ? "TakingTurns" : "FiringTogether";
                         });

} // namespace
} // namespace krachberg
