/*
 * Checks how a game is packed into a string of bytes and read back. Bytes 0 to 199 hold the
 * ground, 200 to 239 four bytes for each of the ten slots, and 240 to 246 the turn, the last shot
 * (player, angle, speed, wind), the wind and the game mode. Some tests compare single bytes,
 * others send a game through both directions, and the last ones feed in strings that are too long
 * or too short.
 */
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace krachberg::test {
namespace {

// A plain char may be signed, so a byte such as 198 could come out negative without the cast. An
// index past the end throws instead of reading on.
unsigned byte(const std::string& s, std::size_t i)
{
    return static_cast<unsigned char>(s.at(i));
}

// A sample game: slot 3 at column 57, row 142, damage 36.
TSpiel sampleGame()
{
    TSpiel spiel;
    flattenGround(spiel, 160);
    // The first and last columns differ from the rest, so a ground packed one column off or in
    // reverse shows.
    spiel.Heights[1] = 148;
    spiel.Heights[200] = 171;
    spiel.Players[3] = {true, 57, 142, 90, 36};
    spiel.Turn = 5;
    spiel.LastShot = MakeShot(3, 45, 70, -12);
    spiel.Wind = -7;
    spiel.GameMode = TGameMode::TakeTurns;
    return spiel;
}

TEST(StateToString, SampleGame)
{
    TSpiel spiel = sampleGame();
    const std::string active = spiel.StateToString();
    ASSERT_EQ(active.size(), StateStringLength);
    // Heights travel with 50 added: 148 becomes 198, 160 becomes 210 and 171 becomes 221.
    EXPECT_EQ(byte(active, 0), 198u);
    EXPECT_EQ(byte(active, 1), 210u);
    EXPECT_EQ(byte(active, 199), 221u);
    // Slot 3 starts at 200 + 4 * 2 = 208. Column, row, angle and damage also have 50 added: 57,
    // 142, 90 and 36 give 107, 192, 140 and 86.
    const unsigned slot3[] = {107, 192, 140, 86};
    for (std::size_t b = 0; b < 4; ++b)
        EXPECT_EQ(byte(active, 208 + b), slot3[b]) << "byte " << 208 + b;
    // Turn, player, angle and speed of the shot go as they are. Both winds have 50 added (-12
    // gives 38, -7 gives 43) and the mode has 10 added.
    const unsigned tail[] = {5, 3, 45, 70, 38, 43, 10};
    for (std::size_t b = 0; b < 7; ++b)
        EXPECT_EQ(byte(active, 240 + b), tail[b]) << "byte " << 240 + b;

    spiel.Players[3].Active = false;
    const std::string free = spiel.StateToString();
    ASSERT_EQ(free.size(), StateStringLength);
    // No slot is active now, so all ten blocks consist of the marker 255.
    for (std::size_t b = 200; b < 240; ++b)
        EXPECT_EQ(byte(free, b), 255u) << "byte " << b;
}

// Byte 0 is an ordinary value: turn 0 when all fire together, no last shot, a wind of -50.
TEST(StateToString, CarriesZeroBytes)
{
    TSpiel spiel = sampleGame();
    spiel.GameMode = TGameMode::FireTogether;
    spiel.Turn = 0;
    spiel.LastShot = MakeShot(0, 0, 0, 0);
    spiel.Wind = -50;
    const std::string s = spiel.StateToString();
    ASSERT_EQ(s.size(), StateStringLength);
    for (std::size_t b = 240; b <= 243; ++b)
        EXPECT_EQ(byte(s, b), 0u) << "byte " << b;
    EXPECT_EQ(byte(s, 244), 50u);
    EXPECT_EQ(byte(s, 245), 0u);
    EXPECT_EQ(byte(s, 246), 11u);

    // The string has to be handled by its length: reading that stopped at a zero byte would end at
    // the turn.
    TSpiel received;
    received.StateFromString(s);
    expectSameGame(received, spiel);
}

// Values outside the carried range travel as their low eight bits.
TEST(StateToString, WrapsValuesToEightBits)
{
    TSpiel spiel = sampleGame();
    spiel.LastShot = MakeShot(3, 300, -10, 0);
    const std::string s = spiel.StateToString();
    TSpiel received;
    received.StateFromString(s);
    // 300 - 256 = 44 and -10 + 256 = 246; the reader cannot tell these from values that were sent
    // as such.
    EXPECT_EQ(received.LastShot.Angle, 44);
    EXPECT_EQ(received.LastShot.Speed, 246);

    // An X of 205 gives the free-slot marker.
    spiel.Players[3].X = 205;
    // 205 + 50 = 255, so the receiver takes the active slot for a free one and keeps its own gun.
    TSpiel marked;
    marked.Players[3] = {false, 1, 2, 3, 4};
    marked.StateFromString(spiel.StateToString());
    EXPECT_FALSE(marked.Players[3].Active);
    EXPECT_EQ(marked.Players[3].X, 1);
}

// Encoding and decoding give back the whole game; a free slot keeps what the receiving model
// already had for it.
TEST(StateFromString, RoundTripKeepsFreeSlotsOfTheReceiver)
{
    TSpiel sender;
    for (std::int32_t i = 1; i <= FieldColumns; ++i)
        sender.Heights[i] = 100 + (i * 37) % 101;
    // With 50 added, -50 and 205 become 0 and 255, the two ends of what a byte can carry.
    sender.Heights[7] = -50;
    sender.Heights[8] = 205;
    for (std::int32_t n = 1; n <= SlotCount; ++n)
        sender.Players[n] = {n % 3 != 0, 10 + 18 * n, 100 + 9 * n, 90, 11 * n - 10};
    // Slots 2 and 4 are active, so these limits really travel. A row of 205 also gives 255, but
    // only the first byte of a block is read as the marker.
    sender.Players[2].Damage = -50;
    sender.Players[4].Y = 205;
    sender.Turn = 10;
    sender.LastShot = MakeShot(10, 180, 100, 50);
    sender.Wind = 205;
    sender.GameMode = static_cast<TGameMode>(245);

    TSpiel receiver;
    // Values above 1000 fit in no byte, so where they turn up afterwards they can only be the
    // receiver's own.
    for (std::int32_t n = 1; n <= SlotCount; ++n)
        receiver.Players[n] = {n % 2 == 0, 1000 + n, 2000 + n, 3000 + n, 4000 + n};
    receiver.StateFromString(sender.StateToString());

    TSpiel expected = sender;
    // Slots 3, 6 and 9 are free at the sender. Slot 6 was active at the receiver and must become
    // free, yet keep its old numbers.
    for (std::int32_t n = 1; n <= SlotCount; ++n)
        if (!sender.Players[n].Active)
            expected.Players[n] = {false, 1000 + n, 2000 + n, 3000 + n, 4000 + n};
    expectSameGame(receiver, expected);
}

TEST(StateFromString, ReadsBytesAsTheyAre)
{
    std::string s(StateStringLength, '\0');
    // Gives bytes 150 to 250, which are heights 100 to 200.
    for (std::size_t b = 0; b < 200; ++b)
        s[b] = static_cast<char>(150 + b % 101);
    s[0] = static_cast<char>(0);
    s[1] = static_cast<char>(255);
    // Slot 1: a free-slot marker followed by anything; slot 2: an active block.
    const unsigned char slot1[] = {255, 7, 0, 200};
    const unsigned char slot2[] = {107, 192, 140, 86};
    for (std::size_t b = 0; b < 4; ++b) {
        s[200 + b] = static_cast<char>(slot1[b]);
        s[204 + b] = static_cast<char>(slot2[b]);
    }
    for (std::size_t b = 208; b < 240; ++b)
        s[b] = static_cast<char>(255);
    // Nothing is limited on reading: turn 200 is taken over, and mode byte 17 becomes 17 - 10 = 7
    // although no such mode is named here.
    const unsigned char tail[] = {200, 3, 255, 0, 0, 255, 17};
    for (std::size_t b = 0; b < 7; ++b)
        s[240 + b] = static_cast<char>(tail[b]);

    TSpiel spiel;
    spiel.Players[1] = {true, 11, 12, 13, 14};
    spiel.StateFromString(s);
    EXPECT_EQ(spiel.Heights[1], -50);
    EXPECT_EQ(spiel.Heights[2], 205);
    EXPECT_EQ(spiel.Heights[3], 102);
    EXPECT_FALSE(spiel.Players[1].Active);
    EXPECT_EQ(spiel.Players[1].X, 11);
    EXPECT_EQ(spiel.Players[1].Damage, 14);
    EXPECT_TRUE(spiel.Players[2].Active);
    EXPECT_EQ(spiel.Players[2].X, 57);
    EXPECT_EQ(spiel.Players[2].Y, 142);
    EXPECT_EQ(spiel.Players[2].Angle, 90);
    EXPECT_EQ(spiel.Players[2].Damage, 36);
    EXPECT_EQ(spiel.Turn, 200);
    EXPECT_EQ(spiel.LastShot, MakeShot(3, 255, 0, -50));
    EXPECT_EQ(spiel.Wind, 205);
    EXPECT_EQ(spiel.GameMode, static_cast<TGameMode>(7));
}

TEST(StateFromString, IgnoresBytesAfterTheState)
{
    const std::string s = sampleGame().StateToString();
    // The lengths are given explicitly because a string built from a bare literal would end at its
    // first zero byte.
    for (const std::string& extra : {std::string(1, '\0'), std::string("\xff\x01 trailing", 11),
                                     std::string(5000, '\x7f')}) {
        SCOPED_TRACE(testing::Message() << extra.size() << " bytes more");
        TSpiel exact;
        exact.StateFromString(s);
        TSpiel longer;
        longer.StateFromString(s + extra);
        expectSameGame(longer, exact);
    }
}

TEST(StateFromString, ShortInputLeavesTheModelAlone)
{
    const std::string s = sampleGame().StateToString();
    TSpiel before;
    flattenGround(before, 133);
    before.Players[5] = {true, 77, 133, 90, 12};
    before.Turn = 5;
    before.Wind = 21;
    before.GameMode = TGameMode::FireTogether;
    before.LastShot = MakeShot(5, 60, 25, 21);
    // 200 bytes would hold the complete ground and 246 lack only the mode. The model must stay
    // whole even then, so the length has to be checked before the first field is written.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{200}, StateStringLength - 1}) {
        SCOPED_TRACE(testing::Message() << length << " bytes");
        TSpiel spiel = before;
        spiel.StateFromString(std::string_view(s).substr(0, length));
        expectSameGame(spiel, before);
    }
}

} // namespace
} // namespace krachberg::test
