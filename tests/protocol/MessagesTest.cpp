/*
 * Pins down the bytes that host and players exchange, for building messages as well as for parsing
 * them. A host message is a code, a colon and a payload; a player's message has the player's
 * prefix in front. The parsers cut at fixed places and convert leniently, throwing EConvertError
 * for a field that is no integer, while the header readers are strict and return an empty
 * optional. The last test joins both sides by feeding built payloads to the parsers and by sending
 * the state of a real game.
 */
#include "protocol/Convert.h"
#include "protocol/Messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace krachberg;

namespace {

// A state string as the host sends it after a start in fire-together mode: byte 240 (the
// turn) and the cleared last shot are 0.
QByteArray sampleState()
{
    // Bytes above 127 and zeros in the middle show whether the state passes as raw bytes: a text
    // conversion would change the first, and treating it as a C string would cut it at byte 240.
    QByteArray state(247, static_cast<char>(150));
    for (int i = 200; i < 240; ++i)
        state[i] = static_cast<char>(255);
    state[240] = 0;
    state[241] = 0;
    state[242] = 0;
    state[243] = 0;
    state[244] = 50;
    state[245] = 0;
    state[246] = 11;
    return state;
}

// Runs the callable and returns the text of its conversion error, so that a test can compare the
// message itself. Any other exception passes through and fails the test.
std::string errorOf(auto&& parse)
{
    try {
        parse();
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(Messages, HostMessagesAreThreeDigitCodeColonAndPayload)
{
    // Codes are filled up with zeros to three digits, while the id and slot in the payload are
    // written as plain numbers.
    EXPECT_EQ(hostMessage(THostCode::Welcome, welcomePayload(1, 1)), QByteArray("001:1,1"));
    EXPECT_EQ(hostMessage(THostCode::WelcomeRunning, welcomePayload(12, 3)), QByteArray("999:12,3"));
    EXPECT_EQ(hostMessage(THostCode::Welcome, welcomePayload(-1, -1)), QByteArray("001:-1,-1"));
    EXPECT_EQ(hostMessage(THostCode::Chat, "Ben: hallo"), QByteArray("050:Ben: hallo"));
    EXPECT_EQ(hostMessage(THostCode::Chat), QByteArray("050:"));

    const QByteArray state = sampleState();
    const QByteArray message = hostMessage(THostCode::NewLandscape, state);
    // The full length is the 247 bytes of the state plus four for the code and its colon.
    EXPECT_EQ(message.size(), StateMessageLength);
    EXPECT_EQ(message.first(4), QByteArray("100:"));
    EXPECT_EQ(message.sliced(4), state);
}

TEST(Messages, PlayerMessagesArePrefixCodeColonAndPayload)
{
    // The prefix already contains its dash and is put in front unchanged, even when the id has
    // four digits.
    EXPECT_EQ(playerMessage("001-", TPlayerCode::Shot, "1,60,75"), QByteArray("001-020:1,60,75"));
    EXPECT_EQ(playerMessage("002-", TPlayerCode::NickName, "Ben"), QByteArray("002-001:Ben"));
    EXPECT_EQ(playerMessage("001-", TPlayerCode::Leave, "Bye"), QByteArray("001-999:Bye"));
    EXPECT_EQ(playerMessage("1000-", TPlayerCode::Start, "3"), QByteArray("1000-010:3"));
}

TEST(Messages, OnlyTheStateCodesCarryTheState)
{
    for (const int code : {2, 3, 5, 6, 100})
        EXPECT_TRUE(isStateCode(static_cast<THostCode>(code))) << code;
    // 999 is a welcome like 1 and carries an id and a slot, so it must not be taken for a state.
    for (const int code : {0, 1, 4, 50, 999, 7})
        EXPECT_FALSE(isStateCode(static_cast<THostCode>(code))) << code;
}

TEST(Messages, WelcomeGivesPrefixAndSlot)
{
    struct TCase {
        const char* payload;
        const char* Prefix;
        int slot;
    };
    // The id is what stands before the comma, filled up with zeros as text: "-1" becomes "0-1",
    // and "1000" is not cut. Without a comma the id counts as empty, giving "000-", and the whole
    // payload is read as the slot, so "5" gives slot 5.
    const TCase cases[] = {
        {"7,3", "007-", 3},   {"12,3", "012-", 3},  {"123,3", "123-", 3},
        {"1000,3", "1000-", 3}, {"5", "000-", 5},   {",4", "000-", 4},
        {"-1,-1", "0-1-", -1}, {"1,10", "001-", 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(welcomePrefix(c.payload), QByteArray(c.Prefix));
        EXPECT_EQ(welcomeSlot(c.payload), c.slot);
    }
    EXPECT_EQ(welcomePrefix("abc"), QByteArray("000-"));
    EXPECT_EQ(errorOf([] { welcomeSlot("abc"); }), "'abc' is not a valid integer value");
    // The comma is there but nothing follows it, so the empty text is what fails to convert.
    EXPECT_EQ(errorOf([] { welcomeSlot("7,"); }), "'' is not a valid integer value");
}

TEST(Messages, PlayerMessageSplitsIntoIdCodeAndPayload)
{
    // The id is taken from bytes 0 to 2, the code from bytes 4 to 6 and the payload from byte 8
    // on.
    TPlayerMessage m = parsePlayerMessage("003-020:5,45,80");
    EXPECT_EQ(m.id, 3);
    EXPECT_EQ(m.code, TPlayerCode::Shot);
    EXPECT_EQ(m.payload, QByteArray("5,45,80"));

    // The separators are not looked at.
    m = parsePlayerMessage("002x050yBen: hallo");
    EXPECT_EQ(m.id, 2);
    EXPECT_EQ(m.code, TPlayerCode::Chat);
    EXPECT_EQ(m.payload, QByteArray("Ben: hallo"));

    m = parsePlayerMessage("001-999:");
    EXPECT_EQ(m.code, TPlayerCode::Leave);
    EXPECT_TRUE(m.payload.isEmpty());
    // The message ends before the colon's place, which gives an empty payload and no error.
    m = parsePlayerMessage("001-010");
    EXPECT_EQ(m.code, TPlayerCode::Start);
    EXPECT_TRUE(m.payload.isEmpty());

    // The length is given because the constructor would otherwise stop at the zero byte: eight
    // bytes of header and three of payload make 11.
    const QByteArray withZero("001-050:a\0b", 11);
    EXPECT_EQ(parsePlayerMessage(withZero).payload, QByteArray("a\0b", 3));

    // Ids from 1000 on shift the fields: "100" is read as the id and "-01" as the code.
    m = parsePlayerMessage("1000-010:3");
    EXPECT_EQ(m.id, 100);
    EXPECT_EQ(static_cast<std::int32_t>(m.code), -1);
}

TEST(Messages, PlayerHeaderThatIsNoIntegerFails)
{
    EXPECT_EQ(errorOf([] { parsePlayerMessage("abc-010:1"); }), "'abc' is not a valid integer value");
    EXPECT_EQ(errorOf([] { parsePlayerMessage("001-0a0:1"); }), "'0a0' is not a valid integer value");
    // "01" is a valid id, so the error comes from the code, of which there is nothing left.
    EXPECT_EQ(errorOf([] { parsePlayerMessage("01"); }), "'' is not a valid integer value");
    EXPECT_EQ(errorOf([] { parsePlayerMessage(""); }), "'' is not a valid integer value");
}

TEST(Messages, HostMessageSplitsIntoCodeAndPayload)
{
    THostMessage m = parseHostMessage("050:");
    EXPECT_EQ(m.code, THostCode::Chat);
    EXPECT_TRUE(m.payload.isEmpty());

    const QByteArray state = sampleState();
    m = parseHostMessage(hostMessage(THostCode::NextMove, state));
    EXPECT_EQ(m.code, THostCode::NextMove);
    EXPECT_EQ(m.payload, state);
    EXPECT_EQ(m.payload.size(), 247);

    // Byte 3 is skipped without a look, so an x does as well as a colon here; hostHeaderAt would
    // refuse this header.
    m = parseHostMessage("001x7,3");
    EXPECT_EQ(m.code, THostCode::Welcome);
    EXPECT_EQ(m.payload, QByteArray("7,3"));

    // The first three bytes are taken as the code whatever they are, so the colon turns up in the
    // error text.
    EXPECT_EQ(errorOf([] { parseHostMessage("ab:"); }), "'ab:' is not a valid integer value");
    EXPECT_EQ(errorOf([] { parseHostMessage(""); }), "'' is not a valid integer value");
}

TEST(Messages, ShotPayloadIsSlotAngleSpeed)
{
    TShotRequest s = parseShotPayload("1,60,75");
    EXPECT_EQ(s.slot, 1);
    EXPECT_EQ(s.angle, 60);
    EXPECT_EQ(s.speed, 75);

    // Parsing sets no limits on angle or speed; whatever fits an integer goes through to the
    // caller.
    s = parseShotPayload("5,-10,100000000");
    EXPECT_EQ(s.angle, -10);
    EXPECT_EQ(s.speed, 100000000);

    // Both $ and 0x mark hexadecimal numbers, so $2D is 2 * 16 + 13 = 45 and 0x50 is 80. A blank
    // before a number is skipped.
    s = parseShotPayload("2,$2D, 0x50");
    EXPECT_EQ(s.angle, 45);
    EXPECT_EQ(s.speed, 80);

    // The payload is split at its first two commas and the rest is the speed, so a fourth field
    // shows up as '75,9'. A missing field is read as empty text. Unlike a blank in front, one
    // inside or behind a number is refused.
    const struct {
        const char* payload;
        const char* error;
    } refused[] = {
        {"", "''"},          {"a,1,2", "'a'"},        {"1,60", "''"},
        {"1,60,", "''"},     {"1,60,75,9", "'75,9'"}, {"1,6 0,75", "'6 0'"},
        {"1,60,75 ", "'75 '"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.payload);
        EXPECT_EQ(errorOf([&] { parseShotPayload(r.payload); }),
                  std::string(r.error) + " is not a valid integer value");
    }
}

// The strict reader is what the framers, the recording and the replay use to find a header:
// StrToInt's leniency (a sign, "$2D", blanks) must not make a header out of text.
TEST(Messages, StrictHeaderReaderTakesThreeDigitsAndTheColonOnly)
{
    struct TCase {
        const char* what;
        QByteArray bytes;
        qsizetype at;
        std::optional<std::int32_t> code;
    };
    // A header needs four bytes from the offset on. "005:" read at offset 1 has just three left,
    // and in "0050" the fourth is a digit where the colon should be.
    const TCase cases[] = {
        {"a state header", "005:xyz", 0, 5},
        {"the largest code", "999:", 0, 999},
        {"header alone", "050:", 0, 50},
        {"further into the read", "ab100:", 2, 100},
        {"no colon", "0050", 0, std::nullopt},
        {"a sign", "+05:", 0, std::nullopt},
        {"a blank", " 05:", 0, std::nullopt},
        {"hex as StrToInt reads it", "$05:", 0, std::nullopt},
        {"too short", "05:", 0, std::nullopt},
        {"runs out at the offset", "005:", 1, std::nullopt},
        {"negative offset", "005:", -1, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<THostCode> code = hostHeaderAt(c.bytes, c.at);
        // Ending the test on a mismatch makes sure that the expected code exists when it is read
        // below.
        ASSERT_EQ(code.has_value(), c.code.has_value());
        if (code) {
            EXPECT_EQ(static_cast<std::int32_t>(*code), *c.code);
        }
    }

    // The caller's own prefix must stand at the offset, followed by three digits and a colon.
    // Whether the number is a code in use is not checked, as 123 shows.
    EXPECT_EQ(playerHeaderAt("x007-020:1,2,3", 1, "007-"), TPlayerCode::Shot);
    EXPECT_EQ(playerHeaderAt("007-123:", 0, "007-"), static_cast<TPlayerCode>(123)) << "any three digits";
    EXPECT_FALSE(playerHeaderAt("008-020:1", 0, "007-")) << "another id";
    EXPECT_FALSE(playerHeaderAt("007-020-1", 0, "007-")) << "no colon";
    EXPECT_FALSE(playerHeaderAt("007-+20:1", 0, "007-")) << "a sign";
    EXPECT_FALSE(playerHeaderAt("007-020", 0, "007-")) << "cut short";
}

// What the player builds is what the host parses, fields as typed, on the bytes of the wire.
TEST(Messages, PayloadsThePlayerBuildsAreWhatTheHostReads)
{
    EXPECT_EQ(shotPayload(3, "45", "80"), QByteArray("3,45,80"));
    // The player's side converts nothing, so a mistyped number is noticed when the host parses it.
    EXPECT_EQ(shotPayload(10, "$2D", " 0x50"), QByteArray("10,$2D, 0x50")) << "angle and speed as typed";
    const TShotRequest shot = parseShotPayload(shotPayload(7, "-10", "100"));
    EXPECT_EQ(shot.slot, 7);
    EXPECT_EQ(shot.angle, -10);
    EXPECT_EQ(shot.speed, 100);

    EXPECT_EQ(startPayload(4), QByteArray("4"));
    EXPECT_EQ(parseStartPayload(startPayload(-1)), -1);
    EXPECT_EQ(errorOf([] { parseStartPayload("x"); }), "'x' is not a valid integer value");

    EXPECT_EQ(chatPayload("Ben", "hallo"), QByteArray("Ben: hallo"));
    // An empty text still leaves the colon and the blank behind the name.
    EXPECT_EQ(chatPayload(HostNick, {}), QByteArray("Krachberg: "));
    EXPECT_EQ(playerMessage(playerPrefix(2), TPlayerCode::Leave, LeavePayload), QByteArray("002-999:Bye"));

    TSpiel game;
    game.Turn = 3;
    const QByteArray state = stateMessage(THostCode::GameOver, game);
    // Cutting the message below needs at least the header's bytes, so a wrong size ends the test
    // first.
    ASSERT_EQ(state.size(), StateMessageLength);
    EXPECT_EQ(state.first(HostHeaderLength), QByteArray("006:"));
    // Both sides are compared as std::string, which keeps zero bytes and so covers the state to
    // its last byte.
    EXPECT_EQ(state.sliced(HostHeaderLength).toStdString(), game.StateToString());
}
