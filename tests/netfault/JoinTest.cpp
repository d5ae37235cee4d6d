#include "tests/netfault/NetFaultTest.h"

#include "client/FormClient.h"
#include "lobby/FormServer.h"
#include "tests/support/Localhost.h"
#include "tests/support/Program.h"
#include "tests/support/ReportedErrors.h"
#include "toolkit/ClientSocket.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace krachberg::netfault {
namespace {

// Joins in a network namespace of the test's own, where the host may listen on every
// interface as it does on a LAN: IPv6 and IPv4 on one socket.
class Join : public NetFaultTest {};

TLobbyOptions everywhere()
{
    TLobbyOptions options;
    options.port = 0;
    options.seed = 7;
    options.discoveryPort = 0;
    return options;
}

// "Server:" in a player window and --bot take a name, an IPv6 address bare or in brackets
// with its port; the host shows an IPv4 player's address dotted, not as "::ffff:127.0.0.1".
TEST_F(Join, ByLocalhostByIPv6AndWithAPortForWindowsAndComputerPlayers)
{
    TReportedErrors errors;
    TFormServer hosting(everywhere());
    hosting.E_Address->setText(QStringLiteral("127.0.0.1"));
    hosting.E_NickName->setText(QStringLiteral("Host"));
    hosting.B_Server->click();
    const THost& host = *hosting.host();
    ASSERT_TRUE(host.isListening());
    const QString port = QString::number(host.port());
    ASSERT_TRUE(waitUntil([&] { return host.clients().Count == 1; }));

    struct TCase {
        QString address;
        const char* hostEnd;
    };
    std::vector<std::unique_ptr<TFormServer>> lobbies;
    int joined = 1;
    for (const TCase& c : {TCase{QStringLiteral("localhost"), "127.0.0.1"}, TCase{QStringLiteral("::1"), "::1"},
                           TCase{QStringLiteral("[::1]:") + port, "::1"}}) {
        SCOPED_TRACE(c.address.toStdString());
        if (!test::mayJoinBy(c.address))
            continue;
        TLobbyOptions options = everywhere();
        options.port = host.port();
        lobbies.push_back(std::make_unique<TFormServer>(options));
        TFormServer& lobby = *lobbies.back();
        lobby.E_Address->setText(c.address);
        lobby.E_NickName->setText(QStringLiteral("Gast%1").arg(joined));
        lobby.B_Client->click();
        ++joined;
        ASSERT_TRUE(waitUntil([&] {
            return host.clients().Count == joined && !host.clients().Items[joined].NickName.isEmpty();
        })) << lobby.ClientForm->sb->currentMessage().toStdString();
        EXPECT_EQ(host.clients().Items[joined].Address, QString::fromLatin1(c.hostEnd));
    }

    for (const QString& address : {QStringLiteral("localhost:") + port, QStringLiteral("[::1]:") + port}) {
        SCOPED_TRACE(address.toStdString());
        if (!test::mayJoinBy(address))
            continue;
        test::TProgram bot({"--bot", address, "--nick", "Robo"}, [this](QProcess& p) { m_ns->placeIn(p); });
        ASSERT_FALSE(bot.waitForLine(QStringLiteral("^welcome ")).isEmpty()) << bot.lines().join('\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return host.clients().Count == joined + 1; }));
        EXPECT_EQ(host.clients().Items[joined + 1].Address,
                  address.startsWith(QLatin1Char('[')) ? QStringLiteral("::1") : QStringLiteral("127.0.0.1"));
        bot.process().kill();
        ASSERT_TRUE(bot.waitFinished());
        ASSERT_TRUE(waitUntil([&] { return host.clients().Count == joined; })) << "the broken connection leaves";
    }
    EXPECT_EQ(errors, QStringList());
}

// A host whose machine does not answer at all (its packets dropped): the window gives up in
// its time and says so. The time is shortened here; the program's own is ten seconds.
TEST_F(Join, AHostThatDoesNotAnswerIsToldAfterTheConnectTime)
{
    TReportedErrors errors;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QString why;
    ASSERT_TRUE(dropPort(*m_ns, silent.serverPort(), &why)) << why.toStdString();

    TFormClient form;
    form.show();
    form.cs->setConnectTimeout(300);
    form.cs->setAddress(QStringLiteral("127.0.0.1"));
    form.cs->setPort(silent.serverPort());
    form.cs->open();
    const QString expected = QStringLiteral("Keine Verbindung zu 127.0.0.1:%1: keine Antwort.").arg(silent.serverPort());
    ASSERT_TRUE(waitUntil([&] { return form.sb->currentMessage() == expected; })) << form.sb->currentMessage().toStdString();
    EXPECT_FALSE(form.B_Starten->isVisible());
    EXPECT_FALSE(form.B_Feuern->isVisible());
    EXPECT_FALSE(form.cs->isConnected());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Asynchronous socket error 10060")});
}

TEST_F(Join, AComputerPlayerThatCannotJoinSaysWhyAndEndsWithStatusOne)
{
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHostIPv6, 0));
    const QString address = QStringLiteral("[::1]:%1").arg(gone.serverPort());
    gone.close();
    test::TProgram bot({"--bot", address}, [this](QProcess& p) { m_ns->placeIn(p); });
    ASSERT_TRUE(bot.waitFinished());
    EXPECT_EQ(bot.process().exitCode(), 1);
    EXPECT_EQ(bot.lines(), QStringList{QStringLiteral("Keine Verbindung zu %1: abgelehnt.").arg(address)});
}

} // namespace
} // namespace krachberg::netfault
