#include "client/PlayerRecorder.h"

#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "tests/support/PlayerWindowFixture.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

// What the recorder told its sink, one line each: "start", the message's first bytes, "end".
class TSinkLog : public TPlayedGameSink {
public:
    void gameStarted(std::int64_t) override { lines.append(QStringLiteral("start")); }
    void sentToAll(std::int64_t, QByteArrayView message) override
    {
        lines.append(QString::fromLatin1(message.first(std::min<qsizetype>(message.size(), 4)).toByteArray()));
    }
    void gameEnded(std::int64_t) override { lines.append(QStringLiteral("end")); }
    QStringList lines;
};

QByteArray hostChat(const char* text)
{
    return hostMessage(THostCode::Chat, toWire(QString::fromUtf8(text)));
}

TEST(PlayerRecorder, RecordsTheGamesThePlayerPlaysFromStartToTheHostsLinesAfterGameOver)
{
    TSpiel running = hostGame(2, 1);
    TSpiel over = running;
    over.Players[2].Damage = OutDamage;
    TSinkLog sink;
    TPlayerRecorder recorder(sink);
    std::int64_t now = 0;
    for (const QByteArray& m :
         {hostMessage(THostCode::Welcome, welcomePayload(1, 1)), stateMessage(THostCode::InviteToStart, running),
          hostChat("Anna: los"), stateMessage(THostCode::NextMove, running), stateMessage(THostCode::NextMove, running),
          stateMessage(THostCode::GameOver, over), hostChat("Krachberg: Ben ist ausgeschieden."),
          hostChat("Krachberg: Anna hat gewonnen. Siege: Anna 1, Ben 0"), hostChat("Ben: gut gespielt")})
        recorder.read(m, now += 10);
    EXPECT_EQ(sink.lines, (QStringList{"start", "005:", "005:", "006:", "050:", "050:", "end"}));
    EXPECT_FALSE(recorder.isRecording());
}

// A player who joins a running game watches it with its gun out: that game is not its own.
// Its next game is, and a connection that ends in the middle of it ends the recording.
TEST(PlayerRecorder, AWatchedGameIsNotRecordedAndABreakEndsTheGame)
{
    TSpiel watched = hostGame(3, 1);
    watched.Players[3].Damage = OutDamage;
    const TSpiel next = hostGame(3, 3);
    TSinkLog sink;
    TPlayerRecorder recorder(sink);
    recorder.read(hostMessage(THostCode::WelcomeRunning, welcomePayload(3, 3)), 0);
    recorder.read(stateMessage(THostCode::NextMove, watched), 1);
    recorder.read(stateMessage(THostCode::GameOver, watched), 2);
    EXPECT_EQ(sink.lines, QStringList());

    // The next game's first state comes in two reads.
    const QByteArray start = stateMessage(THostCode::NextMove, next);
    recorder.read(QByteArrayView(start).first(100), 3);
    EXPECT_EQ(sink.lines, QStringList());
    recorder.read(QByteArrayView(start).sliced(100), 4);
    EXPECT_TRUE(recorder.isRecording());
    recorder.connectionEnded(5);
    EXPECT_EQ(sink.lines, (QStringList{"start", "005:", "end"}));
    recorder.connectionEnded(6);
    EXPECT_EQ(sink.lines.size(), 3) << "one end for one game";
}

} // namespace
} // namespace krachberg::test
