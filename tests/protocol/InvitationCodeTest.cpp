/*
 * Checks that a 40-bit invitation code and its text of eight symbols turn into each other, and
 * that such a code is found in a link or standing alone. Formatting and parsing are tried first,
 * because the later tests take their codes from the parser. Reading an invitation then adds the
 * coordinator's host and port to the code, and making a link goes the other way. Text that cannot
 * be read gives an empty optional, not an error text.
 */
#include "protocol/InvitationCode.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace krachberg {
namespace {

// Eight symbols hold 40 bits at five bits each, which takes 32 different symbols. Counting a set
// keeps a symbol listed twice from being counted twice. I, L and O must stay out because the
// parser reads them as 1 and 0.
TEST(InvitationCode, AlphabetHasThirtyTwoSymbolsAndNoLookAlikes)
{
    const std::string alphabet(InvitationCodeAlphabet);
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 32u);
    for (const char lookAlike : {'I', 'L', 'O', 'U'})
        EXPECT_EQ(alphabet.find(lookAlike), std::string::npos) << lookAlike;
}

// Every bit of the 40 comes back from its text, the highest first; bits above the 40 do not
// count.
TEST(InvitationCode, FormatsInTwoGroupsAndReadsBack)
{
    struct TCase {
        TInvitationCode code;
        const char* text;
    };
    // Five bits go to each symbol: 0x9876543210 splits into 19, 1, 27, 5, 8, 12, 16 and 16, which
    // is K1V5-8CGG. Bit 35 is the lowest bit of the first symbol, hence 1000-0000.
    const TCase cases[] = {
        {0, "0000-0000"},
        {(TInvitationCode{1} << 40) - 1, "ZZZZ-ZZZZ"},
        {TInvitationCode{1} << 35, "1000-0000"},
        {31, "0000-000Z"},
        {(TInvitationCode{1} << 40) | 5, "0000-0005"},
        {0x9876543210, "K1V5-8CGG"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatInvitationCode(c.code), QString::fromLatin1(c.text));
        // The text has no place for bit 40, so the case with that bit set comes back as plain 5.
        EXPECT_EQ(parseInvitationCode(QString::fromLatin1(c.text)), c.code & ((TInvitationCode{1} << 40) - 1));
    }
}

// What a person types: either case, no dash, blanks around it, O for 0 and I or L for 1.
TEST(InvitationCode, ReadsWhatPeopleTypeAndNothingElse)
{
    const std::optional<TInvitationCode> k7 = parseInvitationCode(QStringLiteral("K7M2-QX9P"));
    // With an empty k7 the first three cases below would pass for a parser that refuses
    // everything.
    ASSERT_TRUE(k7);
    struct TCase {
        const char* text;
        std::optional<TInvitationCode> code;
    };
    // The dash may be left out, but where it is typed it must stand after the fourth symbol. The
    // case ending in two escaped bytes is one letter in UTF-8, so its length is right and the
    // letter itself is what gets refused.
    const TCase cases[] = {
        {"k7m2-qx9p", k7},
        {"K7M2QX9P", k7},
        {"  K7M2-QX9P ", k7},
        {"OOOO-IIII", parseInvitationCode(QStringLiteral("0000-1111"))},
        {"LLLL-0000", parseInvitationCode(QStringLiteral("1111-0000"))},
        {"K7M2-QX9", std::nullopt},
        {"K7M2-QX9PP", std::nullopt},
        {"K7M2_QX9P", std::nullopt},
        {"K7M-2QX9P", std::nullopt},
        {"UUUU-UUUU", std::nullopt},
        {"K7M2-QX9\xc3\x9f", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInvitationCode(QString::fromUtf8(c.text)), c.code);
    }
}

TEST(InvitationCode, LinksAndBareCodesNameTheCoordinator)
{
    const TInvitationCode k7 = *parseInvitationCode(QStringLiteral("K7M2-QX9P"));
    struct TCase {
        const char* text;
        std::optional<TCodeInvitation> invitation;
    };
    // A bare code names no coordinator, so its host stays empty and the port is the default one.
    // In a link the code may lack its dash, since the scheme already tells it from a host's name.
    const TCase cases[] = {
        {"krachberg://K7M2-QX9P@coord.example", TCodeInvitation{k7, "coord.example", DefaultCoordinatorPort}},
        {"krachberg://K7M2-QX9P@coord.example:4000", TCodeInvitation{k7, "coord.example", 4000}},
        {"KRACHBERG://k7m2qx9p@198.18.0.1/", TCodeInvitation{k7, "198.18.0.1", DefaultCoordinatorPort}},
        {"krachberg://K7M2-QX9P@[2001:db8::1]:4000", TCodeInvitation{k7, "2001:db8::1", 4000}},
        {" K7M2-QX9P ", TCodeInvitation{k7, "", DefaultCoordinatorPort}},
        // Without its dash a bare word is a host's name.
        {"K7M2QX9P", std::nullopt},
        {"DEADBEEF", std::nullopt},
        {"krachberg://K7M2-QX9P", std::nullopt},
        {"krachberg://K7M2-QX9P@", std::nullopt},
        {"krachberg://K7M2-QX9P@host:0", std::nullopt},
        {"krachberg://K7M2-QX9P@host:65536", std::nullopt},
        {"krachberg://K7M2-QX9P@host:", std::nullopt},
        {"krachberg://K7M2-QX9P@2001:db8::1", std::nullopt},
        {"krachberg://K7M2-QX9P@[2001:db8::1", std::nullopt},
        {"krachberg://K7M2-QX9P@a b", std::nullopt},
        {"krachberg://NOPE@host", std::nullopt},
        {"krachberg://192.0.2.1:5000", std::nullopt},
        {"192.0.2.1:5000", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseCodeInvitation(QString::fromLatin1(c.text)), c.invitation);
    }
}

TEST(InvitationCode, ALinkReadsBackAsItsCodeAndCoordinator)
{
    const TInvitationCode code = 0x123456789a;
    // The default port is left out of the link and another one is written. An IPv6 host gets
    // brackets, or its colons would run into the port's.
    for (const auto& [host, port, link] :
         {std::tuple{"coord.example", DefaultCoordinatorPort, "krachberg://28T5-CY4T@coord.example"},
          std::tuple{"2001:db8::1", std::uint16_t{4000}, "krachberg://28T5-CY4T@[2001:db8::1]:4000"}}) {
        SCOPED_TRACE(link);
        const QString made = codeInvitationLink(code, QString::fromLatin1(host), port);
        EXPECT_EQ(made, QString::fromLatin1(link));
        EXPECT_EQ(parseCodeInvitation(made), (TCodeInvitation{code, QString::fromLatin1(host), port}));
    }
}

} // namespace
} // namespace krachberg
