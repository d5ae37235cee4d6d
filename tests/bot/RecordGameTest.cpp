#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"
#include "protocol/Recording.h"
#include "tests/support/Program.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace krachberg {
namespace {

using test::TProgram;

constexpr int GameMs = 60000;
// Loopback and the relay's event loop lie between the host's clock and the players': a message
// passes this close to the time the host wrote down, measured from the game's first one.
constexpr std::int64_t ArrivalSlackMs = 250;

struct TReceived {
    std::int64_t atMs = 0;
    QByteArray message;
};

// Stands between each computer player and the host and keeps every message from the host with
// the time it passed. The players run in processes of their own, so that nothing they compute
// holds up the relay's clock.
class TTimingRelay : public QObject {
public:
    TTimingRelay(std::uint16_t hostPort, const QElapsedTimer& clock) : m_hostPort(hostPort), m_clock(clock)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* player = m_server.nextPendingConnection())
                link(player);
        });
    }

    ~TTimingRelay() override
    {
        for (const auto& l : m_links)
            for (QTcpSocket* socket : {l->player, l->host}) {
                socket->disconnect(this);
                socket->abort();
                delete socket;
            }
    }

    std::uint16_t port() const { return m_server.serverPort(); }

    struct TLink {
        QTcpSocket* player = nullptr;
        QTcpSocket* host = nullptr;
        THostMessageFramer framer;
        std::vector<TReceived> received;
    };
    const std::vector<std::unique_ptr<TLink>>& links() const { return m_links; }

private:
    void link(QTcpSocket* player)
    {
        auto l = std::make_unique<TLink>();
        TLink* raw = l.get();
        raw->player = player;
        raw->host = new QTcpSocket(this);
        connect(player, &QTcpSocket::readyRead, this, [raw] { raw->host->write(raw->player->readAll()); });
        connect(raw->host, &QTcpSocket::readyRead, this, [this, raw] {
            const QByteArray bytes = raw->host->readAll();
            for (const QByteArray& m : raw->framer.take(bytes))
                raw->received.push_back({m_clock.elapsed(), m});
            raw->player->write(bytes);
        });
        connect(raw->host, &QTcpSocket::disconnected, this, [raw] { raw->player->disconnectFromHost(); });
        connect(player, &QTcpSocket::disconnected, this, [raw] { raw->host->disconnectFromHost(); });
        raw->host->connectToHost(QHostAddress::LocalHost, m_hostPort);
        m_links.push_back(std::move(l));
    }

    std::uint16_t m_hostPort;
    const QElapsedTimer& m_clock;
    QTcpServer m_server;
    std::vector<std::unique_ptr<TLink>> m_links;
};

class RecordGameTest : public ::testing::Test {
protected:
    std::unique_ptr<TProgram> startBot(std::uint16_t port, const QStringList& more)
    {
        return std::make_unique<TProgram>(QStringList{QStringLiteral("--bot"), QStringLiteral("127.0.0.1"),
                                                      QStringLiteral("--port"), QString::number(port),
                                                      QStringLiteral("--delay"), QString::number(BotDelayMs),
                                                      QStringLiteral("--games"), QStringLiteral("1")} +
                                          more);
    }

    // Each computer player waits so long before a shot: the times in the file must show it.
    static constexpr int BotDelayMs = 150;
};

// The host's file holds what the players got, in their order, with the times the host sent
// them: a replay shows the game as they saw it.
TEST_F(RecordGameTest, TheFileHoldsTheStatesThePlayersReceivedInOrderWithTheirTimes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("games/new"));
    TProgram host({QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                   QStringLiteral("9"), QStringLiteral("--record"), folder});
    const std::uint16_t port = host.listeningPort();
    ASSERT_NE(port, 0);

    QElapsedTimer clock;
    clock.start();
    TTimingRelay relay(port, clock);
    const auto anna = startBot(relay.port(), {QStringLiteral("--nick"), QStringLiteral("Anna"), QStringLiteral("--start"),
                                    QStringLiteral("--seed"), QStringLiteral("1")});
    // One after the other, as players come: the second's welcome must not share a read with
    // the invitation that the first one's answer brings.
    ASSERT_FALSE(host.waitForLine(QRegularExpression(QStringLiteral("^nick name 1: Anna$"))).isEmpty());
    const auto ben = startBot(relay.port(), {QStringLiteral("--nick"), QStringLiteral("Ben"), QStringLiteral("--level"),
                                   QStringLiteral("1"), QStringLiteral("--seed"), QStringLiteral("2")});

    const QString recording = host.waitForLine(QRegularExpression(QStringLiteral("^recording to ")));
    ASSERT_FALSE(recording.isEmpty());
    const QString path = recording.mid(QStringLiteral("recording to ").size());
    EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/')));
    // The game's end: its last message, the host's line on the winner, has gone out.
    ASSERT_FALSE(host.waitForLine(QRegularExpression(QStringLiteral("^chat host: Krachberg: .* hat gewonnen")), GameMs)
                     .isEmpty());
    // Both computer players leave after their game: everything the host sent has passed.
    ASSERT_TRUE(anna->waitFinished() && ben->waitFinished());

    const TRecordingRead read = readRecordingFile(path);
    ASSERT_EQ(read.error.toStdString(), "");
    EXPECT_FALSE(read.recording.cut);
    const std::vector<TRecordedMessage>& recorded = read.recording.messages;
    ASSERT_GE(recorded.size(), 3u);
    EXPECT_EQ(parseHostMessage(recorded.front().message).code, THostCode::NextMove);
    int states = 0;
    for (const TRecordedMessage& m : recorded)
        states += isStateCode(parseHostMessage(m.message).code) ? 1 : 0;
    EXPECT_GE(states, 2);

    ASSERT_EQ(relay.links().size(), 2u);
    for (const auto& link : relay.links()) {
        const std::vector<TReceived>& got = link->received;
        // The game begins with the start's state; before it come the welcome and invitations.
        std::size_t first = 0;
        while (first < got.size() && got[first].message != recorded.front().message)
            ++first;
        ASSERT_LE(first + recorded.size(), got.size());
        for (std::size_t k = 0; k < recorded.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "message " << k);
            EXPECT_EQ(got[first + k].message, recorded[k].message);
            const std::int64_t arrived = got[first + k].atMs - got[first].atMs;
            const std::int64_t sent = static_cast<std::int64_t>(recorded[k].timeMs) - recorded.front().timeMs;
            EXPECT_LE(std::abs(arrived - sent), ArrivalSlackMs) << "arrived after " << arrived << " ms, sent after " << sent;
        }
    }
    // The shots took their computer players' delays: the times tell the game's pace.
    EXPECT_GE(recorded.back().timeMs, static_cast<std::uint32_t>((states - 2) * BotDelayMs));
}

TEST_F(RecordGameTest, AFolderThatCannotBeMadeStopsTheHostWithOneLine)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = dir.filePath(QStringLiteral("file/games"));
    TProgram host({QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--record"), folder});
    ASSERT_TRUE(host.waitFinished());
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_EQ(host.errorOutput(),
              QStringLiteral("krachberg: cannot write into the folder %1\n").arg(folder));
}

// --record-keep reaches the recorder: at the start of a game the folder keeps the new file
// and the newest of the old ones, as many as told.
TEST_F(RecordGameTest, TheFolderKeepsAsManyGamesAsTold)
{
    QTemporaryDir dir;
    for (int k = 1; k <= 5; ++k) {
        QFile old(dir.filePath(QStringLiteral("game-2019010%1-120000.krb").arg(k)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    TProgram host({QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--record"),
                   dir.path(), QStringLiteral("--record-keep"), QStringLiteral("2")});
    const std::uint16_t port = host.listeningPort();
    ASSERT_NE(port, 0);
    const auto anna = startBot(port, {QStringLiteral("--nick"), QStringLiteral("Anna"), QStringLiteral("--start")});
    ASSERT_FALSE(host.waitForLine(QRegularExpression(QStringLiteral("^nick name 1: Anna$"))).isEmpty());
    const auto ben = startBot(port, {QStringLiteral("--nick"), QStringLiteral("Ben")});
    const QString begun = host.waitForLine(QRegularExpression(QStringLiteral("^recording to ")));
    ASSERT_FALSE(begun.isEmpty()) << host.lines().join('\n').toStdString();
    QStringList kept = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("game-20190105-120000.krb"))) << kept.join(' ').toStdString();
    EXPECT_TRUE(begun.endsWith(kept.last()) || begun.endsWith(kept.first())) << begun.toStdString();
}

} // namespace
} // namespace krachberg
