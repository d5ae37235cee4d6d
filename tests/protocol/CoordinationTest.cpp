/*
 * Checks the text protocol between game hosts, players and a coordinator, without any network. Two
 * tables pair a message with its exact line and run it through coordinationLine and back through
 * the parser for its direction. The tests after them cover the edges: lines that must be refused,
 * a name that could break a line apart, telling another version from a broken line, and
 * TLineReader cutting a byte stream into such lines. The constants below are shared by the tables.
 */
#include "protocol/Coordination.h"

#include <gtest/gtest.h>

#include <optional>

namespace krachberg {
namespace {

const QByteArray Ticket = "0123456789abcdef0123456789abcdef";
const QByteArray Key = "00000000deadbeef";
// Dereferenced unchecked while the statics are set up, so a literal that parseInvitationCode
// refuses would break the whole test program and not just one test.
const TInvitationCode Code = *parseInvitationCode(QStringLiteral("K7M2-QX9P"));

// Every message goes out as the line the protocol's description shows and reads back as
// itself.
TEST(Coordination, EveryMessageIsItsLineAndReadsBack)
{
    // The name holds a space and still reads back, because it stands last in a line and takes the
    // rest of it.
    const TListedGameInfo game{TGameMode::FireTogether, 3, 7, true, QStringLiteral("Annas Rechner")};
    // An empty name leaves the space before it in place, as the second HOST line shows; the same
    // fields without that space are refused in the next test.
    const struct {
        TToCoordinator message;
        const char* line;
    } toCoordinator[] = {
        {THostRegistration{5000, true, std::nullopt, game}, "HOST 1 5000 1 - together 3 7 1 Annas Rechner\n"},
        {THostRegistration{80, false, TCodeClaim{Code, Key}, TListedGameInfo{}},
         "HOST 1 80 0 K7M2-QX9P/00000000deadbeef turns 0 0 0 \n"},
        {THeartbeat{2, 8, false}, "BEAT 2 8 0\n"},
        {TJoinRequest{Code, false}, "JOIN 1 K7M2-QX9P direct\n"},
        {TJoinRequest{Code, true}, "JOIN 1 K7M2-QX9P relay\n"},
        {TListRequest{}, "LIST 1\n"},
        {TRelayHello{Ticket}, "RELAY 1 0123456789abcdef0123456789abcdef\n"},
    };
    for (const auto& c : toCoordinator) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(coordinationLine(c.message), QByteArray(c.line));
        // The parsers take a line without its line feed, as TLineReader hands it out, so the last
        // byte is cut off first.
        EXPECT_EQ(parseToCoordinator(QByteArray(c.line).chopped(1)), c.message);
    }
    // RELAY exists in both directions with different fields: a version and ticket going in, a
    // ticket and address coming out. That is why each direction has its own parser.
    const struct {
        TFromCoordinator message;
        const char* line;
    } fromCoordinator[] = {
        {TCodeGiven{Code, Key}, "CODE K7M2-QX9P 00000000deadbeef\n"},
        {TReachability{true}, "REACH direct\n"},
        {TReachability{false}, "REACH relay\n"},
        {TRelayRequest{Ticket, QStringLiteral("2001:db8::7")}, "RELAY 0123456789abcdef0123456789abcdef 2001:db8::7\n"},
        {TDirectAnswer{QStringLiteral("203.0.113.10"), 5000}, "DIRECT 203.0.113.10 5000\n"},
        {TTicketAnswer{Ticket}, "TICKET 0123456789abcdef0123456789abcdef\n"},
        {TListedGame{Code, game, false}, "GAME K7M2-QX9P together 3 7 1 relay Annas Rechner\n"},
        {TListEnd{}, "END\n"},
        {TPaired{}, "PAIRED\n"},
        {TCoordinationFailure{TCoordinationError::Unknown}, "ERR unknown\n"},
        {TCoordinationFailure{TCoordinationError::Gone}, "ERR gone\n"},
        {TCoordinationFailure{TCoordinationError::Ticket}, "ERR ticket\n"},
    };
    for (const auto& c : fromCoordinator) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(coordinationLine(c.message), QByteArray(c.line));
        EXPECT_EQ(parseFromCoordinator(QByteArray(c.line).chopped(1)), c.message);
    }
}

// A stranger's line with anything out of place is no message at all.
TEST(Coordination, LinesOutOfShapeAreNoMessages)
{
    // Mostly a good line with one thing wrong. A count of 11 or -1 is refused here, not clamped as
    // in a discovery answer, and port 70000 does not fit 16 bits.
    const char* toCoordinator[] = {
        "",
        "HOST 2 5000 1 - turns 0 10 0 name",
        "HOST 1 0 1 - turns 0 10 0 name",
        "HOST 1 70000 1 - turns 0 10 0 name",
        "HOST 1 5000 2 - turns 0 10 0 name",
        "HOST 1 5000 1 - sideways 0 10 0 name",
        "HOST 1 5000 1 - turns 11 10 0 name",
        "HOST 1 5000 1 - turns -1 10 0 name",
        "HOST 1 5000 1 K7M2-QX9P turns 0 10 0 name",
        "HOST 1 5000 1 K7M2-QX9P/xyz turns 0 10 0 name",
        "HOST 1 5000 1 - turns 0 10 0",
        "BEAT 1 9",
        "BEAT 1 9 0 extra",
        "JOIN 1 K7M2-QX9P",
        "JOIN 1 K7M2QX9P direct",
        "JOIN 1 K7M2-QX9P sideways",
        "join 1 K7M2-QX9P direct",
        "LIST",
        "LIST 1 more",
        "RELAY 1 0123",
        "RELAY 1 0123456789ABCDEF0123456789ABCDEF",
        "RELAY 1 0123456789abcdef0123456789abcdef 198.51.100.1",
    };
    for (const char* line : toCoordinator) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseToCoordinator(QByteArray(line)));
    }
    // The GAME line lacks the word direct or relay, so "name" stands where that word belongs.
    const char* fromCoordinator[] = {
        "CODE K7M2-QX9P",
        "REACH maybe",
        "RELAY 0123456789abcdef0123456789abcdef",
        "RELAY 0123456789abcdef0123456789abcdef 198.51.100.1;rm",
        "DIRECT 203.0.113.10",
        "DIRECT 203.0.113.10 0",
        "ERR whatever",
        "END more",
        "GAME K7M2-QX9P turns 0 10 0 name",
    };
    for (const char* line : fromCoordinator) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseFromCoordinator(QByteArray(line)));
    }
    // Well formed but for its length: 29 bytes of fields plus a name that alone reaches the limit.
    const QByteArray longName = "HOST 1 5000 1 - turns 0 10 0 " + QByteArray(MaxCoordinationLineBytes, 'x');
    EXPECT_FALSE(parseToCoordinator(longName));
}

TEST(Coordination, AHostsNameIsCutAndFreeOfControls)
{
    TListedGameInfo game;
    // Sent raw, the line feed would split the registration in two; it goes out as a space, so the
    // only line feed counted below is the one that ends the line.
    game.name = QStringLiteral("Zeile\neins") + QString(200, QLatin1Char('x'));
    const QByteArray line = coordinationLine(THostRegistration{5000, true, std::nullopt, game});
    EXPECT_LT(line.size(), MaxCoordinationLineBytes);
    EXPECT_EQ(line.count('\n'), 1);
    const auto back = parseToCoordinator(line.chopped(1));
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::get<THostRegistration>(*back).game.name.startsWith(QStringLiteral("Zeile eins")));
}

TEST(Coordination, OnlyAFirstLineOfAnotherVersionIsOneOfAnotherVersion)
{
    EXPECT_TRUE(isOtherVersion("JOIN 2 K7M2-QX9P direct"));
    EXPECT_TRUE(isOtherVersion("HOST 17"));
    EXPECT_FALSE(isOtherVersion("JOIN 1 K7M2-QX9P direct"));
    // BEAT carries no version; its 2 is the first count of the heartbeat.
    EXPECT_FALSE(isOtherVersion("BEAT 2 8 0"));
    EXPECT_FALSE(isOtherVersion("JOIN x"));
}

// Lines come in pieces and several at once; after "PAIRED" the rest is the game's bytes, as
// they came; a line that never ends is cut off for good.
TEST(Coordination, TheLineReaderStopsWhereItIsToldAndBoundsALine)
{
    TLineReader reader;
    reader.append("CODE K7M2");
    EXPECT_FALSE(reader.nextLine());
    // The carriage return goes along with the line feed. After PAIRED the caller must switch to
    // takeRest, since another nextLine would take "001:" for a line.
    reader.append("-QX9P 00000000deadbeef\r\nPAIRED\n001:\nrest");
    EXPECT_EQ(reader.nextLine(), QByteArray("CODE K7M2-QX9P 00000000deadbeef"));
    EXPECT_EQ(reader.nextLine(), QByteArray("PAIRED"));
    EXPECT_EQ(reader.takeRest(), QByteArray("001:\nrest"));

    TLineReader endless;
    endless.append(QByteArray(MaxCoordinationLineBytes, 'x'));
    EXPECT_FALSE(endless.nextLine());
    EXPECT_TRUE(endless.overflowed());
    // Even a line feed and a good line do not revive a reader that has overflowed.
    endless.append("\nLIST 1\n");
    EXPECT_FALSE(endless.nextLine());
}

} // namespace
} // namespace krachberg
