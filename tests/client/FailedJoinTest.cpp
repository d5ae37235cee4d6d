/*
 * Checks what the player is told when a join fails, and how the typed address is read. One test
 * lets a real window run into a refused connection; the others compare return values: the German
 * line for a failure, and the host and port parsed from a text. parseHostAndPort and
 * joinHostAndPort are tested as a pair, since a joined text must parse back to the same host and
 * port.
 */
#include "client/FormClient.h"

#include "client/PlayerSession.h"
#include "tests/support/ReportedErrors.h"
#include "tests/support/Wait.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/HostAndPort.h"

#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

// A join that fails is told in the window's status line, and the window offers nothing that
// would do nothing: no Start, no aiming.
TEST(FailedJoin, ARefusedJoinSaysSoInGermanAndShowsNoStart)
{
    TReportedErrors errors;
    // Listening and closing again yields a port on which nobody listens, so the connection is
    // refused. The port is read before the close, which resets it to 0.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const std::uint16_t port = gone.serverPort();
    gone.close();

    TFormClient form;
    form.show();
    ASSERT_TRUE(form.B_Starten->isVisible()) << "shown before the connection is made";
    form.cs->setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    form.cs->open();
    const QString expected = QStringLiteral("Keine Verbindung zu 127.0.0.1:%1: abgelehnt.").arg(port);
    ASSERT_TRUE(waitUntil([&] { return form.sb->currentMessage() == expected; })) << form.sb->currentMessage().toStdString();
    // From here on nothing waits: buttons, session and error report must be settled by the time
    // the status line shows.
    EXPECT_FALSE(form.B_Starten->isVisible());
    EXPECT_FALSE(form.B_Feuern->isVisible());
    EXPECT_TRUE(form.session().isHostLost()) << "nothing is sent any more";
    // The error box of old still comes as well.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Asynchronous socket error 10061")});
}

TEST(FailedJoin, EveryReasonHasItsGermanLine)
{
    struct TCase {
        TConnectFailure failure;
        const char* line;
    };
    // The address has colons of its own, so the joined text needs brackets to keep the port 5000
    // apart from it.
    const QString target = joinHostAndPort(QStringLiteral("fe80::1%eth0"), 5000);
    EXPECT_EQ(target, QStringLiteral("[fe80::1%eth0]:5000"));
    // The last case gets the same target as the others, but its line must leave it out.
    for (const TCase& c : {TCase{TConnectFailure::Refused, "Keine Verbindung zu [fe80::1%eth0]:5000: abgelehnt."},
                           TCase{TConnectFailure::NoRoute, "Keine Verbindung zu [fe80::1%eth0]:5000: nicht erreichbar."},
                           TCase{TConnectFailure::NameNotFound, "Keine Verbindung zu [fe80::1%eth0]:5000: Name nicht gefunden."},
                           TCase{TConnectFailure::NoAnswer, "Keine Verbindung zu [fe80::1%eth0]:5000: keine Antwort."},
                           TCase{TConnectFailure::BadAddress, "Keine Verbindung zu [fe80::1%eth0]:5000: Adresse nicht lesbar."},
                           TCase{TConnectFailure::Other, "Keine Verbindung zu [fe80::1%eth0]:5000: Fehler."},
                           TCase{TConnectFailure::NoAddress, "Keine Verbindung: keine Adresse angegeben."}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(connectFailedNotice(target, c.failure), QString::fromUtf8(c.line));
    }
}

TEST(HostAndPort, ReadsWhatUsersTypeIntoServer)
{
    struct TCase {
        const char* text;
        std::optional<THostAndPort> read;
    };
    const auto at = [](const char* host, std::uint16_t port) { return THostAndPort{QString::fromLatin1(host), port}; };
    // Texts without a port get the 80 passed below, and so does a bare IPv6 address, whose colons
    // start no port. Ports 0 and 65536 lie just outside the range, "+80" is refused for its sign,
    // and a colon with nothing after it is refused too, not filled with the default.
    for (const TCase& c : {TCase{"192.168.1.20", at("192.168.1.20", 80)},
                           TCase{"192.168.1.20:5000", at("192.168.1.20", 5000)},
                           TCase{" localhost:5000 ", at("localhost", 5000)}, TCase{"anna-pc", at("anna-pc", 80)},
                           TCase{"::1", at("::1", 80)}, TCase{"fe80::1%eth0", at("fe80::1%eth0", 80)},
                           TCase{"[::1]", at("::1", 80)}, TCase{"[fe80::1%eth0]:5000", at("fe80::1%eth0", 5000)},
                           TCase{"", std::nullopt}, TCase{"   ", std::nullopt}, TCase{":5000", std::nullopt},
                           TCase{"[]:5000", std::nullopt}, TCase{"[::1", std::nullopt}, TCase{"[::1]5000", std::nullopt},
                           TCase{"host:0", std::nullopt}, TCase{"host:65536", std::nullopt},
                           TCase{"host:+80", std::nullopt}, TCase{"host:", std::nullopt},
                           TCase{"[::1]:", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseHostAndPort(QString::fromLatin1(c.text), 80), c.read);
        if (c.read) {
            // The default here is 1, not 80, so a join that left out the port would be noticed:
            // "::1" is read as port 80 and must come back with 80, not 1.
            EXPECT_EQ(parseHostAndPort(joinHostAndPort(c.read->host, c.read->port), 1), c.read) << "reads back";
        }
    }
}

} // namespace
} // namespace krachberg::test
