/*
 * Checks the invitation that names a host and port directly, either as a krachberg link or as
 * plain host:port. Good texts must give exactly the host and port and leave the error empty; bad
 * ones must give no invitation and one line of German. The length limits are tried right at their
 * edges, and links made from a host and port are read back. Telling a link from other text is
 * tested on its own, as it looks at the scheme and not at the rest.
 */
#include "protocol/Invitation.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using namespace krachberg;

namespace {

// The host is expected as the parser returns it, so an IPv6 address stands here without its
// brackets.
struct TGoodLink {
    const char* text;
    const char* host;
    std::uint16_t port;
};

} // namespace

TEST(Invitation, ReadsTheLinkAndThePlainForm)
{
    // The ports 1 and 65535 are the two ends of the accepted range. One slash at the end is
    // allowed, and the scheme may be in any case.
    const TGoodLink cases[] = {
        {"krachberg://203.0.113.5:28781", "203.0.113.5", 28781},
        {"krachberg://203.0.113.5:28781/", "203.0.113.5", 28781},
        {"KrachBerg://203.0.113.5:1", "203.0.113.5", 1},
        {"203.0.113.5:65535", "203.0.113.5", 65535},
        {"krachberg://[2001:db8::5]:5000", "2001:db8::5", 5000},
        {"[2001:db8::5]:5000", "2001:db8::5", 5000},
        {"krachberg://[::ffff:192.0.2.1]:80", "::ffff:192.0.2.1", 80},
        {"krachberg://spiel.example.org:28781", "spiel.example.org", 28781},
        {"krachberg://my-host:5000", "my-host", 5000},
        {"localhost:80", "localhost", 80},
    };
    for (const TGoodLink& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const std::optional<TInvitation> invitation = parseInvitation(QString::fromUtf8(c.text), &error);
        // The checks below read through the optional, so an empty one has to end the test here.
        ASSERT_TRUE(invitation.has_value()) << error.toStdString();
        EXPECT_EQ(invitation->kind, TInvitationKind::Address);
        EXPECT_EQ(invitation->host, QString::fromUtf8(c.host));
        EXPECT_EQ(invitation->port, c.port);
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST(Invitation, RefusesEverythingElseWithOneGermanLine)
{
    // Most entries spoil a good link in one place, so that a single rule has to refuse it. In
    // 005000 the value would be a fine port, for example, and just the number of digits is wrong.
    const char* cases[] = {
        "",
        "krachberg://",
        "krachberg:203.0.113.5:5000",
        "krachberg:/203.0.113.5:5000",
        "krachberg://203.0.113.5",             // no port
        "krachberg://203.0.113.5:",            // empty port
        "krachberg://203.0.113.5:0",           // port 0
        "krachberg://203.0.113.5:65536",       // beyond 16 bits
        "krachberg://203.0.113.5:005000",      // more than five digits
        "krachberg://203.0.113.5:+500",        // a sign
        "krachberg://203.0.113.5: 5000",       // blanks
        " krachberg://203.0.113.5:5000",
        "krachberg://203.0.113.5:5000 ",
        "krachberg://203.0.113.5:5000//",
        "krachberg://203.0.113.5:5000/spiel",  // a path
        "krachberg://203.0.113.5:5000?x=1",    // a query
        "krachberg://203.0.113.5:5000#top",
        "krachberg://anna@203.0.113.5:5000",   // a user
        "krachberg://203.0.113.256:5000",      // not an IPv4 address
        "krachberg://1.2.3:5000",              // shortened IPv4
        "krachberg://0x7f.1:5000",             // what inet_aton reads as 127.0.0.1
        "krachberg://127.1:5000",
        "krachberg://host.example.123:5000",
        "krachberg://2001:db8::5:5000",        // IPv6 without brackets
        "krachberg://[2001:db8::5]",           // no port
        "krachberg://[2001:db8::5:5000",       // brackets that do not close
        "krachberg://[fe80::1%eth0]:5000",     // a zone of the sender's machine
        "krachberg://[zz::1]:5000",
        "krachberg://-host:5000",
        "krachberg://host-.example:5000",
        "krachberg://a..b:5000",
        "krachberg://.:5000",
        "http://203.0.113.5:5000",
        "file:///etc/passwd",
        "krachberg://../../etc/passwd:5000",
        "krachberg://$(reboot):5000",          // shell characters
        "krachberg://`id`:5000",
        "krachberg://a;rm -rf ~:5000",
        "krachberg://a|b:5000",
        "krachberg://a&b:5000",
        "krachberg://a'b:5000",
        "krachberg://a\"b:5000",
        "krachberg://a\\b:5000",
        "krachberg://a\nb:5000",
        "krachberg://%32%30%33.0.113.5:5000",  // percent escapes
        "krachberg://bücher.example:5000",     // not plain ASCII
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(parseInvitation(QString::fromUtf8(text), &error).has_value());
        EXPECT_TRUE(error.startsWith(QStringLiteral("Die Einladung ist ungültig"))) << error.toStdString();
        // One case has a line break inside its host, so a message quoting the text unchanged would
        // come out as two lines.
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
    }
}

TEST(Invitation, RefusesOverlongLinksAndNames)
{
    const QString label63(63, QLatin1Char('a'));
    // Three labels of 63, three dots and a last label of 61 make 63 * 3 + 3 + 61 = 253 characters,
    // the longest name accepted.
    const QString name253 = label63 + QLatin1Char('.') + label63 + QLatin1Char('.') + label63 + QLatin1Char('.') + QString(61, QLatin1Char('b'));
    ASSERT_EQ(name253.size(), 253);
    EXPECT_TRUE(parseInvitation(QStringLiteral("krachberg://%1:5000").arg(name253)).has_value());
    // The added letter makes 254 characters while the last label has just 62, so it is the limit
    // for the whole name that refuses this one.
    EXPECT_FALSE(parseInvitation(QStringLiteral("krachberg://%1b:5000").arg(name253)).has_value());
    // Here the first label has 64 characters and the whole name 72, so the limit for a single
    // label must refuse it.
    EXPECT_FALSE(parseInvitation(QStringLiteral("krachberg://%1a.example:5000").arg(label63)).has_value());
    EXPECT_FALSE(parseInvitation(QStringLiteral("krachberg://") + QString(100000, QLatin1Char('1'))).has_value());
}

TEST(Invitation, TheLinkMadeReadsBack)
{
    for (const auto& [host, port] : {std::pair{QStringLiteral("203.0.113.5"), std::uint16_t{28781}},
                                     std::pair{QStringLiteral("2001:db8::5"), std::uint16_t{1}}}) {
        SCOPED_TRACE(host.toStdString());
        const QString link = invitationLink(host, port);
        EXPECT_TRUE(link.startsWith(QStringLiteral("krachberg://")));
        // The error argument may be left out. The host comes back without the brackets that the
        // link puts around an IPv6 address.
        EXPECT_EQ(parseInvitation(link), (TInvitation{TInvitationKind::Address, host, port}));
    }
    // Reading back does not fix the exact text, since the parser also takes a closing slash, so
    // the link is spelled out once.
    EXPECT_EQ(invitationLink(QStringLiteral("2001:db8::5"), 5000), QStringLiteral("krachberg://[2001:db8::5]:5000"));
}

// A yes here does not mean that the text can be parsed: KRACHBERG:x counts as a link although the
// parser wants two slashes and a port. In turn the plain form parses but is no link.
TEST(Invitation, OnlyTheSchemeMakesALink)
{
    EXPECT_TRUE(isInvitationLink(QStringLiteral("krachberg://x")));
    EXPECT_TRUE(isInvitationLink(QStringLiteral("KRACHBERG:x")));
    EXPECT_FALSE(isInvitationLink(QStringLiteral("203.0.113.5:5000")));
    // The colon must follow the scheme at once; a longer word that merely begins like it does not
    // count.
    EXPECT_FALSE(isInvitationLink(QStringLiteral("krachbergx://")));
}
