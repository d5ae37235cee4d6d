#include "bot/Bot.h"
#include "protocol/Messages.h"
#include "protocol/Recording.h"
#include "tests/support/Wait.h"
#include "toolkit/ClientSocket.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace krachberg {
namespace {

constexpr int GameMs = 60000;
// Loopback and two event loops lie between the host's clock and the players': a message
// arrives this close to the time the host wrote down, measured from the game's first one.
constexpr std::int64_t ArrivalSlackMs = 250;

struct TReceived {
    std::int64_t atMs = 0;
    QByteArray message;
};

// A computer player in this process whose every message from the host is kept with the time
// it arrived.
class TWatchedBot {
public:
    TWatchedBot(const TBotOptions& options, const QElapsedTimer& clock) : m_bot(options)
    {
        QObject::connect(m_bot.cs, &TClientSocket::read, m_bot.cs, [this, &clock](const QByteArray& bytes) {
            for (const QByteArray& m : m_framer.take(bytes))
                received.push_back({clock.elapsed(), m});
        });
        m_bot.open();
    }

    TBot& bot() { return m_bot; }
    std::vector<TReceived> received;

private:
    TBot m_bot;
    THostMessageFramer m_framer;
};

class RecordGameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            waitUntil([this] { return m_host.state() == QProcess::NotRunning; });
        }
    }

    // The host's output lines so far.
    QStringList hostLines()
    {
        m_output += m_host.readAllStandardOutput();
        return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString waitForHostLine(const QRegularExpression& pattern, int ms = DefaultWaitMs)
    {
        QString found;
        waitUntil(
            [&] {
                for (const QString& line : hostLines())
                    if (pattern.match(line).hasMatch())
                        found = line;
                return !found.isEmpty();
            },
            ms);
        return found;
    }

    QProcess m_host;
    QByteArray m_output;
};

// The host's file holds what the players got, in their order, with the times the host sent
// them: a replay shows the game as they saw it.
TEST_F(RecordGameTest, TheFileHoldsTheStatesThePlayersReceivedInOrderWithTheirTimes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("games/new"));
    m_host.start(QStringLiteral(KRACHBERG_EXE), {QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0"),
                                               QStringLiteral("--seed"), QStringLiteral("9"), QStringLiteral("--record"),
                                               folder});
    const QRegularExpression listening(QStringLiteral("^listening on port (\\d+)$"));
    const auto port = static_cast<std::uint16_t>(listening.match(waitForHostLine(listening)).captured(1).toUInt());
    ASSERT_NE(port, 0);

    QElapsedTimer clock;
    clock.start();
    TBotOptions anna;
    anna.address = QStringLiteral("127.0.0.1");
    anna.port = port;
    anna.nick = QStringLiteral("Anna");
    anna.start = true;
    anna.delayMs = 150;
    anna.games = 1;
    anna.seed = 1;
    TBotOptions ben = anna;
    ben.nick = QStringLiteral("Ben");
    ben.start = false;
    ben.level = 1;
    ben.seed = 2;
    std::vector<std::unique_ptr<TWatchedBot>> bots;
    bots.push_back(std::make_unique<TWatchedBot>(anna, clock));
    ASSERT_FALSE(waitForHostLine(QRegularExpression(QStringLiteral("^nick name 1: Anna$"))).isEmpty());
    bots.push_back(std::make_unique<TWatchedBot>(ben, clock));

    const QString recording = waitForHostLine(QRegularExpression(QStringLiteral("^recording to ")));
    ASSERT_FALSE(recording.isEmpty());
    const QString path = recording.mid(QStringLiteral("recording to ").size());
    EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/')));
    // The game's end: its last message, the host's line on the winner, has gone out.
    ASSERT_FALSE(waitForHostLine(QRegularExpression(QStringLiteral("^chat host: Krachberg: .* hat gewonnen")), GameMs)
                     .isEmpty());
    ASSERT_TRUE(waitUntil([&] { return bots[0]->bot().gamesPlayed() == 1 && bots[1]->bot().gamesPlayed() == 1; }));

    const TRecordingRead read = readRecordingFile(path);
    ASSERT_EQ(read.error.toStdString(), "");
    EXPECT_FALSE(read.recording.cut);
    const std::vector<TRecordedMessage>& recorded = read.recording.messages;
    ASSERT_GE(recorded.size(), 3u);
    EXPECT_EQ(parseHostMessage(recorded.front().message).code, HostCode::NextMove);
    int states = 0;
    for (const TRecordedMessage& m : recorded)
        states += isStateCode(parseHostMessage(m.message).code) ? 1 : 0;
    EXPECT_GE(states, 2);

    for (const auto& bot : bots) {
        SCOPED_TRACE(bot->bot().handler().Prefix().toStdString());
        const std::vector<TReceived>& got = bot->received;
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
    EXPECT_GE(recorded.back().timeMs, static_cast<std::uint32_t>((states - 2) * anna.delayMs));
}

TEST_F(RecordGameTest, AFolderThatCannotBeMadeStopsTheHostWithOneLine)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = dir.filePath(QStringLiteral("file/games"));
    m_host.start(QStringLiteral(KRACHBERG_EXE),
                 {QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--record"), folder});
    ASSERT_TRUE(waitUntil([this] { return m_host.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_host.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(m_host.readAllStandardError()),
              QStringLiteral("krachberg: cannot write into the folder %1\n").arg(folder));
}

} // namespace
} // namespace krachberg
