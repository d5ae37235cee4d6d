/*
 * Pins down which texts StrToInt reads as a 32-bit number and which it refuses with EConvertError.
 * One table pairs texts with values, another lists refused texts and compares the whole message
 * through errorOf. The remaining tests cover views without a closing zero and the encoding of the
 * message.
 */
#include "protocol/Convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace krachberg;

namespace {

struct TAccepted {
    const char* text;
    std::int32_t value;
};

std::string errorOf(QByteArrayView text)
{
    try {
        StrToInt(text);
    } catch (const EConvertError& e) {
        return e.what();
    }
    // A text that is wrongly accepted then shows up as a failed comparison of messages.
    return "(no error)";
}

} // namespace

TEST(StrToInt, ReadsDecimalAndHexadecimalWithSignsAndLeadingBlanks)
{
    const TAccepted cases[] = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"123", 123},
        {"+5", 5},
        {"-1", -1},
        {"-01", -1},
        {"   42", 42},
        {" -3", -3},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$1F", 31},
        {"$ff", 255},
        {"x10", 16},
        {"X10", 16},
        {"0x10", 16},
        {"0XaB", 171},
        {"-$10", -16},
        {"  0x7FFFFFFF", 2147483647},
        // Hexadecimal takes 32 bits, so the upper half reads as negative numbers.
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
    };
    for (const TAccepted& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(StrToInt, RefusesEverythingElseWithTheTextInTheMessage)
{
    // 2147483648 is one above the largest value, -2147483649 one below the smallest, and
    // $100000000 needs 33 bits. Blanks pass in front only, and a tab is no blank.
    const char* refused[] = {
        "",          "   ",        "-",         "+",           "$",         "0x",
        "x",         "12 ",        "1 2",       "12a",         "abc",       "--1",
        "+-1",       "1,5",        "1.5",       "2147483648",  "-2147483649",
        "99999999999", "$100000000", "0x1G",    "\t7",         "$-1",       "1e3",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToInt(text), EConvertError);
        const std::string expected = std::string("'").append(text).append("' is not a valid integer value");
        EXPECT_EQ(errorOf(text), expected);
    }
    EXPECT_EQ(errorOf("abc"), "'abc' is not a valid integer value");
}

TEST(StrToInt, ReadsOnlyTheBytesOfTheView)
{
    const char buffer[] = {'1', '2', '3', 'x', 'y'};
    EXPECT_EQ(StrToInt(QByteArrayView(buffer, 3)), 123);
    // The zero byte lies inside the view and must be refused; a reader that stopped there would
    // return 1.
    const char withZero[] = {'1', '\0', '2'};
    EXPECT_THROW(StrToInt(QByteArrayView(withZero, 3)), EConvertError);
}

TEST(StrToInt, ShowsAWindows1252TextInTheErrorAsUtf8)
{
    // Byte E4 is ä, which UTF-8 writes as C3 A4; byte 80 is the euro sign, E2 82 AC.
    EXPECT_EQ(errorOf("\xE4\x80"), "'\xC3\xA4\xE2\x82\xAC' is not a valid integer value");
}
