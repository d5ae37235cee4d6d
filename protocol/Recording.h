#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace krachberg {

// A recorded game: every message that the host sent to all its players from the start of a
// game to its end, each with the time it went out. One file holds one game.
//
// The file is a header line and then one record per message, nothing else:
//
//   header   "Krachberg-Aufnahme 1" and a line feed (0x0A): the magic text, a blank and the
//            format's version in decimal
//   record   4 bytes  the time in milliseconds since the game's start, unsigned, big-endian
//            4 bytes  the message's length in bytes, unsigned, big-endian
//            n bytes  the message as it went to the players ("CCC:" and the payload)
//
// Times never go back. A message is one the host sends to all players, with the code
// 002, 003, 005, 006, 050 or 100; a state message is exactly its code and the 247-byte state
// string. The records are written as the game goes, so a file may end inside its last record
// (the host stopped or crashed): the whole records before it are the game up to there.

// The version this program writes and the only one it reads.
inline constexpr std::int32_t RecordingVersion = 1;
// No message of the host is anywhere near this long (a chat line is one read of a player);
// a record that says more is damage, not a message.
inline constexpr std::uint32_t MaxRecordedMessageBytes = 256 * 1024;
// A game of a thousand shots with its chat takes well under a megabyte; a file beyond this is
// not read at all, so that a foreign file cannot fill the memory.
inline constexpr qint64 MaxRecordingBytes = 16 * 1024 * 1024;
// The time field counts milliseconds in 32 bits: a game longer than about 49 days keeps the
// last time it can say.
inline constexpr std::uint32_t MaxRecordedTimeMs = 0xFFFFFFFFu;

struct TRecordedMessage {
    std::uint32_t timeMs = 0;
    QByteArray message;

    friend bool operator==(const TRecordedMessage&, const TRecordedMessage&) = default;
};

struct TRecording {
    std::vector<TRecordedMessage> messages;
    // The file ended inside a record; messages holds the whole ones before it.
    bool cut = false;
};

struct TRecordingRead {
    TRecording recording;
    // Empty when the bytes are a recording; otherwise what is wrong with them, in one line.
    QString error;
};

// The header line that opens every recording.
QByteArray recordingHeader();
// One record. The message must not be longer than MaxRecordedMessageBytes.
QByteArray recordEntry(std::uint32_t timeMs, QByteArrayView message);
// Whether the host's message is one that a recording keeps: a message to all players, a
// state message of the right length.
bool isRecordableMessage(QByteArrayView message);

// Reads a whole recording; trusts nothing in the bytes.
TRecordingRead readRecording(QByteArrayView bytes);
// Reads the file at path: the error names what failed (opening, size, contents) without the
// path, for the caller to put it in front.
TRecordingRead readRecordingFile(const QString& path);

} // namespace krachberg
