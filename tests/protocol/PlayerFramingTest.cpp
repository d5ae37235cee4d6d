#include "protocol/PlayerFraming.h"

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

using TMessages = QList<QByteArray>;

// Id is handed over separately from the read, whose first bytes may carry another id.
struct TSplitCase {
    const char* name;
    std::int32_t Id;
    QByteArray read;
    TMessages expected;
};

} // namespace

TEST(PlayerFraming, SplitsAReadAtEachOwnHeaderAndKeepsASingleMessageWhole)
{
    // In "start twice" the payload digit 1 sits at byte 8 and the next header begins at byte 9, so
    // "1001-" must be cut after its first digit. The ids 1000 and -1 do not fit a three-digit
    // header, and their reads stay whole.
    const TSplitCase cases[] = {
        {"single start", 1, "001-010:1", {"001-010:1"}},
        {"single chat", 12, "012-050:Ben: hallo", {"012-050:Ben: hallo"}},
        {"empty payload", 1, "001-050:", {"001-050:"}},
        {"start then chat", 1, "001-010:1001-050:Anna: hi", {"001-010:1", "001-050:Anna: hi"}},
        {"start twice", 1, "001-010:1001-010:1", {"001-010:1", "001-010:1"}},
        {"two shots", 67, "067-020:2,82,43067-020:2,80,41", {"067-020:2,82,43", "067-020:2,80,41"}},
        {"nick then leave", 123, "123-001:Carl123-999:Bye", {"123-001:Carl", "123-999:Bye"}},
        {"three kinds", 5, "005-002:Eva005-050:Eva: da005-999:Bye",
         {"005-002:Eva", "005-050:Eva: da", "005-999:Bye"}},
        {"shot glued to chat", 2, "002-020:2,45,80002-050:Ben: ups",
         {"002-020:2,45,80", "002-050:Ben: ups"}},
        // Text that only looks like a header stays where it is.
        {"other id in chat", 1, "001-050:Anna: schreib 002-020:2,1,1", {"001-050:Anna: schreib 002-020:2,1,1"}},
        {"unknown code in chat", 1, "001-050:Anna: 001-123:x", {"001-050:Anna: 001-123:x"}},
        {"no colon", 1, "001-050:Anna: 001-0501", {"001-050:Anna: 001-0501"}},
        {"letters in code", 1, "001-050:Anna: 001-05a:", {"001-050:Anna: 001-05a:"}},
        {"header cut off at the end", 1, "001-010:1001-05", {"001-010:1001-05"}},
        // The sender's own header with a player code, even inside chat text, is a message.
        {"own header in chat", 1, "001-050:Anna: 001-020:1,2,3", {"001-050:Anna: ", "001-020:1,2,3"}},
        // Whatever the read begins with is the first message.
        {"foreign first", 4, "x004-050:Dora: hi", {"x", "004-050:Dora: hi"}},
        {"other id first", 4, "003-010:3004-010:4", {"003-010:3", "004-010:4"}},
        {"header at the start only", 7, "007-050:", {"007-050:"}},
        {"state byte 0 in text", 1, QByteArray("001-050:a\0b001-999:Bye", 22), {QByteArray("001-050:a\0b", 11), "001-999:Bye"}},
        {"id out of range", 1000, "1000-010:11000-050:x", {"1000-010:11000-050:x"}},
        {"negative id", -1, "-01-010:1-01-050:x", {"-01-010:1-01-050:x"}},
    };
    for (const TSplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitPlayerMessages(c.read, c.Id), c.expected);
    }
}

TEST(PlayerFraming, JoinedPartsGiveTheReadBack)
{
    const QByteArray read = "009-001:Ida009-050:Ida: 009-010:9 009-020:9,1,1009-999:Bye";
    const TMessages parts = splitPlayerMessages(read, 9);
    // The count matters as much as the join: a read left uncut would join back just as well. The
    // blank in front of "009-020:" stays at the end of the part before it.
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts.join(), read);
}

// Every message of a player, cut at every byte into two reads: when the reader says more was
// waiting after the first, each is taken once and whole, and so is the message after it.
TEST(PlayerFramer, AMessageCutAtEveryByteOfAFullReadComesOnceAndWhole)
{
    const QByteArray messages[] = {"007-001:Anna", "007-010:3", "007-020:3,45,80", "007-050:Anna: hallo Welt",
                                   "007-999:Bye"};
    for (const QByteArray& message : messages) {
        for (qsizetype cut = 1; cut < message.size(); ++cut) {
            SCOPED_TRACE(message.toStdString() + " cut at " + std::to_string(cut));
            TPlayerFramer framer(7, 4096);
            EXPECT_EQ(framer.take(message.first(cut), true), TMessages{});
            EXPECT_EQ(framer.take(message.sliced(cut) + "007-010:3"), (TMessages{message, "007-010:3"}));
            EXPECT_EQ(framer.heldBytes(), 0);
        }
    }
}

// Without that word from the reader a message that cannot be whole yet still waits: a header
// not complete, a shot before its last field. What can be whole is taken at once, since a
// player sends one message a send.
TEST(PlayerFramer, WhatCannotBeWholeWaitsAndTheRestIsTakenAtOnce)
{
    const QByteArray shot = "007-020:3,45,80";
    for (qsizetype cut = 1; cut <= qsizetype(shot.indexOf(',', 10) + 1); ++cut) {
        SCOPED_TRACE(cut);
        TPlayerFramer framer(7, 4096);
        EXPECT_EQ(framer.take(shot.first(cut)), TMessages{});
        EXPECT_EQ(framer.take(shot.sliced(cut)), TMessages{shot});
    }
    TPlayerFramer framer(7, 4096);
    EXPECT_EQ(framer.take("007-050:Anna: hi"), TMessages{"007-050:Anna: hi"});
    EXPECT_EQ(framer.take("007-020:3,45,8"), TMessages{"007-020:3,45,8"});
    // Not a header of this player: bytes as they came, not kept.
    EXPECT_EQ(framer.take("008-02"), TMessages{"008-02"});
    EXPECT_EQ(framer.heldBytes(), 0);
}

// What waits is bounded: a stream without headers that the reader says goes on is let go as
// it stands once it is longer than the bound.
TEST(PlayerFramer, AWaitingPieceIsBounded)
{
    TPlayerFramer framer(7, 100);
    EXPECT_EQ(framer.take(QByteArray(60, 'x'), true), TMessages{});
    EXPECT_EQ(framer.take(QByteArray(60, 'x'), true), TMessages{QByteArray(120, 'x')});
    EXPECT_EQ(framer.heldBytes(), 0);
}
