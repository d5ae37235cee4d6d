/*
 * Feeds recorded games to TRecordingStream piece by piece and checks what each feed hands out.
 * game() lists messages with their times, and stream() turns them into bytes: the header, then one
 * entry per message. The tests vary the piece size, put damage into the bytes, and hand the same
 * stream to readRecording, which ties both readers to one format. The reader keeps its state
 * between feeds, so each piece size and each damaged case starts with a fresh one.
 */
#include "protocol/Messages.h"
#include "protocol/Recording.h"
#include "protocol/RecordingStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krachberg;

namespace {

// Four bytes go to the three-digit code and its colon, so the fill makes up the rest of a full
// state message. A shorter one is refused, as the case with "xyz" below shows.
QByteArray state(THostCode code, char fill)
{
    return hostMessage(code, QByteArray(StateMessageLength - 4, fill));
}

// Times may repeat but not fall: both messages at 900 must come out, in this order.
std::vector<TRecordedMessage> game()
{
    return {{0, state(THostCode::NextMove, 'a')},
            {5, hostMessage(THostCode::Chat, "Krachberg: 3 Zuschauer.")},
            {900, state(THostCode::NextMove, 'b')},
            {900, hostMessage(THostCode::Chat, "Anna: gut")},
            {1800, state(THostCode::GameOver, 'c')}};
}

QByteArray stream(const std::vector<TRecordedMessage>& messages)
{
    QByteArray out = recordingHeader();
    for (const TRecordedMessage& m : messages)
        out += recordEntry(m.timeMs, m.message);
    return out;
}

} // namespace

// However the network cuts the stream, the messages come out whole, in order, each once, and
// what waits for the rest of a record is never more than that record.
TEST(RecordingStream, EveryCutOfTheStreamGivesTheSameMessages)
{
    const std::vector<TRecordedMessage> expected = game();
    const QByteArray bytes = stream(expected);
    // 8 is the size of a record's time and length fields, 21 that of the header, and 259 that of a
    // whole state record (8 + 251). With 260 the cuts drift through the records, and the last size
    // gives everything in one feed.
    for (const qsizetype piece : {qsizetype{1}, qsizetype{3}, qsizetype{8}, qsizetype{21}, qsizetype{259},
                                  qsizetype{260}, bytes.size()}) {
        SCOPED_TRACE(piece);
        TRecordingStream reader;
        std::vector<TRecordedMessage> got;
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            for (TRecordedMessage& m : reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at))))
                got.push_back(std::move(m));
            // The chat records here are shorter than a state record, so one state record is the
            // most that can wait.
            EXPECT_LE(reader.pending(), 8 + StateMessageLength);
        }
        EXPECT_TRUE(reader.error().isEmpty()) << reader.error().toStdString();
        EXPECT_TRUE(reader.hasHeader());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(reader.pending(), 0);
    }
}

// Damage stops the stream where it is; what came whole before it stays given, nothing after
// it is read.
TEST(RecordingStream, DamageEndsTheStreamAndNothingAfterItIsRead)
{
    const QByteArray good = recordEntry(10, state(THostCode::NextMove, 'a'));
    QByteArray tooLong = recordEntry(20, state(THostCode::NextMove, 'b'));
    // Byte 4 is the top byte of the big-endian length, after four bytes of time: 251 becomes
    // 0x7F0000FB, far beyond any message.
    tooLong[4] = '\x7f';
    struct TCase {
        const char* name;
        QByteArray bytes;
        std::size_t before;
        const char* error;
    };
    for (const TCase& c : {
             TCase{"no recording", QByteArray("GET / HTTP/1.1\r\n\r\n"), 0, "is not a Krachberg recording"},
             TCase{"another version", QByteArray("Krachberg-Aufnahme 2\n") + good, 0, "is a recording of version 2"},
             TCase{"no version", QByteArray("Krachberg-Aufnahme \n") + good, 0, "is not a Krachberg recording"},
             TCase{"longer than a message", recordingHeader() + good + tooLong + good, 1, "message 2 is"},
             TCase{"time goes back", recordingHeader() + good + recordEntry(9, state(THostCode::NextMove, 'c')), 1,
                   "message 2 goes back in time"},
             TCase{"a player's message", recordingHeader() + good + recordEntry(11, hostMessage(THostCode::Welcome, "1,1")),
                   1, "message 2 is not one the host sends to all players"},
             TCase{"a state cut short", recordingHeader() + recordEntry(11, hostMessage(THostCode::NextMove, "xyz")), 0,
                   "message 1 is not one"},
         }) {
        SCOPED_TRACE(c.name);
        TRecordingStream reader;
        // Messages that came whole before the damage are still handed out by the very feed that
        // finds it.
        EXPECT_EQ(reader.feed(c.bytes).size(), c.before);
        EXPECT_TRUE(reader.error().startsWith(QLatin1String(c.error))) << reader.error().toStdString();
        // This record is sound and later than those before it, so only the earlier error can keep
        // it back.
        EXPECT_TRUE(reader.feed(recordEntry(100, state(THostCode::NextMove, 'z'))).empty());
        EXPECT_EQ(reader.pending(), 0);
    }
}

// A stream is what a file holds: the bytes of a whole stream read as a recording too.
TEST(RecordingStream, AStreamIsARecordingFile)
{
    const TRecordingRead read = readRecording(stream(game()));
    ASSERT_TRUE(read.error.isEmpty());
    EXPECT_EQ(read.recording.messages, game());
}
