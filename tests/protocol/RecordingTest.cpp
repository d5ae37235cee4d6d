/*
 * Checks the recording format from both sides: what recordingHeader and recordEntry write, and
 * what readRecording makes of it when it is whole, cut, damaged or random. Most inputs are built
 * in memory by bytesOf, or by hand with u32 where recordEntry would not write the wanted length;
 * only the size limit and the missing file need a disk. The tests keep two outcomes apart: a file
 * that ends inside a record is still a recording, marked as cut, while damage gives one line of
 * error and no messages at all.
 */
#include "protocol/Messages.h"
#include "protocol/Recording.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

using namespace krachberg;

// GoogleTest finds PrintTo through the namespace of its argument, so this one must stand where
// QString does, also when Qt is built inside a namespace of its own.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A state message with every byte value the state string can hold, 0 included.
QByteArray stateMessage(THostCode code, char fill)
{
    // With the four bytes of code and colon this makes 251, the one length at which a state
    // passes; the damage cases below try 250 and 252.
    QByteArray state(247, fill);
    state[240] = 0;
    state[100] = static_cast<char>(255);
    return hostMessage(code, state);
}

// Holds the edges that must still pass: two messages at the same time, a chat with no text, and
// the latest time a record may have.
std::vector<TRecordedMessage> sampleGame()
{
    return {
        {0, stateMessage(THostCode::NextMove, 'a')},
        {0, hostMessage(THostCode::Chat, "Krachberg: Jeder hat 60 Sekunden")},
        {1500, stateMessage(THostCode::NextMove, 'b')},
        {1500, hostMessage(THostCode::Chat, "")},
        {70000, stateMessage(THostCode::GameOver, 'c')},
        {MaxRecordedTimeMs, hostMessage(THostCode::Chat, "Krachberg: Anna hat gewonnen.")},
    };
}

QByteArray bytesOf(const std::vector<TRecordedMessage>& messages)
{
    QByteArray bytes = recordingHeader();
    for (const TRecordedMessage& m : messages)
        bytes += recordEntry(m.timeMs, m.message);
    return bytes;
}

// Big-endian, highest byte first: 251 gives 00 00 00 FB. The cast keeps the low byte of each
// shifted value.
QByteArray u32(std::uint32_t v)
{
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b += static_cast<char>(v >> shift);
    return b;
}

TEST(Recording, WhatIsWrittenReadsBackMessageForMessageWithItsTime)
{
    EXPECT_EQ(recordingHeader(), QByteArray("Krachberg-Aufnahme 1\n"));
    // The header is 21 bytes long, so the first record begins at offset 21 with time 0 and length
    // 251.
    const QByteArray bytes = bytesOf(sampleGame());
    // The header, then for each message its time, its length and its bytes.
    EXPECT_EQ(bytes.mid(21, 8), u32(0) + u32(251));
    const TRecordingRead read = readRecording(bytes);
    EXPECT_EQ(read.error, QString());
    EXPECT_FALSE(read.recording.cut);
    EXPECT_EQ(read.recording.messages, sampleGame());

    const TRecordingRead empty = readRecording(recordingHeader());
    EXPECT_EQ(empty.error, QString());
    EXPECT_TRUE(empty.recording.messages.empty());
}

// A host that dies while writing leaves a file that ends anywhere: every whole message before
// the end is read, and the file counts as cut when it ends inside a record.
TEST(Recording, AFileCutAnywhereReadsUpToItsLastWholeMessage)
{
    const std::vector<TRecordedMessage> game = sampleGame();
    const QByteArray bytes = bytesOf(game);
    // ends[k] is the file length at which exactly k messages are whole: 21 for none, then 21 + 8 +
    // 251 = 280 for the first.
    std::vector<qsizetype> ends{recordingHeader().size()};
    for (const TRecordedMessage& m : game)
        ends.push_back(ends.back() + 8 + m.message.size());
    // Starts at the full header, since a file that ends earlier is an error and not a cut
    // recording.
    for (qsizetype length = recordingHeader().size(); length <= bytes.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "cut after " << length << " bytes");
        const TRecordingRead read = readRecording(bytes.first(length));
        ASSERT_EQ(read.error, QString());
        // Counts the ends not beyond length, less the one for the header. At 279 bytes that is 0
        // messages and a cut file, at 280 it is 1 message and no cut.
        const auto whole = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), length) - ends.begin() - 1);
        // Has to stop the test on a mismatch, because the loop below indexes the messages up to
        // whole.
        ASSERT_EQ(read.recording.messages.size(), whole);
        EXPECT_EQ(read.recording.cut, length != ends[whole]);
        for (std::size_t k = 0; k < whole; ++k)
            EXPECT_EQ(read.recording.messages[k], game[k]);
    }
}

struct TDamage {
    const char* name;
    QByteArray bytes;
    const char* error;
};

TEST(Recording, ADamagedOrForeignFileIsOneLineSayingWhatIsWrong)
{
    const QByteArray header = recordingHeader();
    const QByteArray state = stateMessage(THostCode::NextMove, 'x');
    const QByteArray good = recordEntry(5, state);
    // Messages are counted from 1 in the errors. Where a good record stands first, the error must
    // name message 2. The length with its top bit set must be reported as 4294967295, so it has to
    // be read as unsigned.
    const TDamage cases[] = {
        {"empty", QByteArray(), "is not a Krachberg recording"},
        {"a picture", QByteArray("GIF89a\x01\x00\x01\x00", 10), "is not a Krachberg recording"},
        {"the header cut", header.first(10), "ends inside its header"},
        {"no line end", QByteArray("Krachberg-Aufnahme 1"), "ends inside its header"},
        {"no version", QByteArray("Krachberg-Aufnahme \n"), "is not a Krachberg recording"},
        {"a letter in the version", QByteArray("Krachberg-Aufnahme 1a\n"), "is not a Krachberg recording"},
        {"a later version", QByteArray("Krachberg-Aufnahme 2\n") + good,
         "is a recording of version 2; this program reads version 1"},
        {"a huge version", QByteArray("Krachberg-Aufnahme 99999999999999999999\n"), "is not a Krachberg recording"},
        {"a length beyond any message", header + u32(0) + u32(MaxRecordedMessageBytes + 1) + state,
         "message 1 is 262145 bytes long, more than a message can be"},
        {"the length's top bit", header + good + u32(9) + u32(0xFFFFFFFFu),
         "message 2 is 4294967295 bytes long, more than a message can be"},
        {"time going back", header + recordEntry(10, state) + recordEntry(9, state), "message 2 goes back in time"},
        {"a welcome", header + recordEntry(0, "001:1,1"), "message 1 is not one the host sends to all players"},
        {"a player's message", header + good + recordEntry(7, "001-050:Anna: hallo"),
         "message 2 is not one the host sends to all players"},
        {"a state one byte short", header + recordEntry(0, state.first(state.size() - 1)),
         "message 1 is not one the host sends to all players"},
        {"a state one byte long", header + recordEntry(0, state + 'x'),
         "message 1 is not one the host sends to all players"},
        {"a code with a blank", header + recordEntry(0, " 50:Anna"), "message 1 is not one the host sends to all players"},
        {"an empty message", header + recordEntry(0, ""), "message 1 is not one the host sends to all players"},
    };
    for (const TDamage& c : cases) {
        SCOPED_TRACE(c.name);
        const TRecordingRead read = readRecording(c.bytes);
        EXPECT_EQ(read.error.toStdString(), c.error);
        // Unlike the stream reader, readRecording gives nothing back on damage, not even the good
        // message before it.
        EXPECT_TRUE(read.recording.messages.empty());
    }
}

// Whatever the bytes, the reader answers with a recording or one line, and what it lets
// through is only what a host sends to all.
TEST(Recording, RandomBytesGiveARecordingOrOneLine)
{
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    const QByteArray header = recordingHeader();
    int errors = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(static_cast<qsizetype>(random() % 600), '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        // Half of them behind a good header, so that the records are looked at.
        if (round % 2 == 1)
            bytes.prepend(header);
        const TRecordingRead read = readRecording(bytes);
        if (!read.error.isEmpty()) {
            ++errors;
            EXPECT_FALSE(read.error.contains(QLatin1Char('\n')));
            continue;
        }
        for (const TRecordedMessage& m : read.recording.messages)
            EXPECT_TRUE(isRecordableMessage(m.message));
    }
    // Only 1000 rounds go without the good header, so more than 1000 errors prove that some came
    // from the records behind it.
    EXPECT_GT(errors, 1000);
}

// The file starts with a good header and is one byte over the limit, so its size alone is the
// reason to refuse it. For the missing file only the start of the error is compared.
TEST(Recording, AFileTooLargeOrMissingIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.krb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.write(recordingHeader()) > 0);
    ASSERT_TRUE(file.resize(MaxRecordingBytes + 1));
    file.close();
    EXPECT_EQ(readRecordingFile(path).error,
              QStringLiteral("is larger than a recording can be (16777216 bytes at most)"));
    EXPECT_TRUE(readRecordingFile(dir.filePath(QStringLiteral("none.krb"))).error.startsWith(QStringLiteral("cannot be read: ")));
}

} // namespace
