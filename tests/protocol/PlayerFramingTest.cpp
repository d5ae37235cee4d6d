/*
 * Checks how one read from a player is cut into messages. splitPlayerMessages takes the read and
 * the sender's id and cuts in front of each header made of that id, a dash, a known player code
 * and a colon. The bytes are only divided, so the parts joined in order give the read again.
 */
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
