#include "tests/netfault/NetFaultTest.h"

#include "client/FormClient.h"
#include "lobby/FormServer.h"
#include "tests/support/Program.h"
#include "tests/support/ReportedErrors.h"

#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace krachberg::netfault {
namespace {

using test::TProgram;

// Bounds of the program runs here: a host starts at once, --list takes its --timeout.
constexpr int ListTimeoutS = 2;
constexpr int ListRunMs = 10000;

std::function<void(QProcess&)> inside(const TNetNamespace& ns)
{
    return [&ns](QProcess& process) { ns.placeIn(process); };
}

// A LAN of namespaces of the test's own on one bridge: two machines that host (members 0 and
// 1), one where `krachberg --list` runs (2), and this test process itself (3), which runs a
// lobby. Nothing of it reaches the machine's own network.
class LanDiscovery : public testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (toolPath(QStringLiteral("ip")).isEmpty())
            GTEST_SKIP() << "ip is not installed (tools/setup installs iproute2)";
        m_bridge = TNetNamespace::make(&why);
        if (m_bridge)
            m_hostOne = TNetNamespace::make(&why);
        if (m_hostOne)
            m_hostTwo = TNetNamespace::make(&why);
        if (m_hostTwo)
            m_lister = TNetNamespace::make(&why);
        if (m_lister)
            m_self = TNetNamespace::enter(&why);
        if (!m_self)
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(joinByBridge(*m_bridge, {m_hostOne.get(), m_hostTwo.get(), m_lister.get(), m_self.get()}, &why))
            << why.toStdString();
    }

    void TearDown() override
    {
        m_programs.clear();
        m_self.reset();
    }

    TProgram& startHost(const TNetNamespace& ns, const QStringList& args)
    {
        m_programs.push_back(std::make_unique<test::TProgram>(QStringList{"--server"} + args, inside(ns)));
        return *m_programs.back();
    }

    // What `krachberg --list` prints in the lister's namespace, line by line, each split at
    // its tabs; empty with a failure when it does not end well.
    QList<QStringList> list()
    {
        test::TProgram lister({"--list", "--timeout", QString::number(ListTimeoutS)}, inside(*m_lister));
        EXPECT_TRUE(lister.waitFinished(ListRunMs));
        EXPECT_EQ(lister.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(lister.process().exitCode(), 0) << lister.process().readAllStandardError().toStdString();
        QList<QStringList> games;
        for (const QString& line : lister.lines())
            games.append(line.split(QLatin1Char('\t')));
        return games;
    }

    std::unique_ptr<TNetNamespace> m_bridge;
    std::unique_ptr<TNetNamespace> m_hostOne;
    std::unique_ptr<TNetNamespace> m_hostTwo;
    std::unique_ptr<TNetNamespace> m_lister;
    std::unique_ptr<TNetNamespace> m_self;
    std::vector<std::unique_ptr<TProgram>> m_programs;
};

QString listed(const QList<QStringList>& games)
{
    QStringList lines;
    for (const QStringList& game : games)
        lines.append(game.join(QLatin1Char('|')));
    return lines.join(QLatin1Char('\n'));
}

TEST_F(LanDiscovery, TwoHostsAreListedFromAThirdMachineAsTheirGamesGo)
{
    TProgram& one = startHost(*m_hostOne, {"--port", "5000", "--name", "Eins", "--turn-time", "0"});
    TProgram& two = startHost(*m_hostTwo, {"--port", "5001", "--mode", "together", "--name", "Zwei Rechner"});
    const QRegularExpression answering(QStringLiteral("^answering searches on UDP port 28780"));
    ASSERT_FALSE(one.waitForLine(answering).isEmpty()) << one.lines().join('\n').toStdString();
    ASSERT_FALSE(two.waitForLine(answering).isEmpty()) << two.lines().join('\n').toStdString();

    const QList<QStringList> fresh = list();
    const QList<QStringList> expected = {
        {lanAddress(0), "5000", "turns", "0", "10", "waiting", "Eins"},
        {lanAddress(1), "5001", "together", "0", "10", "waiting", "Zwei Rechner"},
    };
    EXPECT_EQ(fresh, expected) << listed(fresh).toStdString();

    // Two computer players on the first machine start a game there: one starts and fires at
    // once, the other keeps its turn, so the game runs on.
    m_programs.push_back(std::make_unique<TProgram>(
        QStringList{"--bot", "127.0.0.1:5000", "--nick", "Anna", "--start", "--delay", "0"}, inside(*m_hostOne)));
    m_programs.push_back(std::make_unique<TProgram>(
        QStringList{"--bot", "127.0.0.1:5000", "--nick", "Ben", "--delay", "600000"}, inside(*m_hostOne)));
    ASSERT_FALSE(one.waitForLine(QStringLiteral("^start ")).isEmpty()) << one.lines().join('\n').toStdString();

    const QList<QStringList> playing = list();
    const QList<QStringList> running = {
        {lanAddress(0), "5000", "turns", "2", "8", "running", "Eins"},
        {lanAddress(1), "5001", "together", "0", "10", "waiting", "Zwei Rechner"},
    };
    EXPECT_EQ(playing, running) << listed(playing).toStdString();

    // A host that stops is gone from the next list.
    ASSERT_TRUE(two.sendSignal(SIGTERM));
    ASSERT_TRUE(two.waitFinished());
    const QList<QStringList> after = list();
    ASSERT_EQ(after.size(), 1) << listed(after).toStdString();
    EXPECT_EQ(after.front().at(1), QStringLiteral("5000"));
}

// A machine with IPv6 alone is found by multicast and joined by its link-local address, with
// the interface it is reached on.
TEST_F(LanDiscovery, AHostWithoutIPv4IsFoundAndJoinedOverIPv6)
{
    QString said;
    ASSERT_TRUE(m_hostOne->run(toolPath(QStringLiteral("ip")),
                               {"addr", "del", lanAddress(0) + "/24", "dev", QString::fromLatin1(LanDevice)}, &said))
        << said.toStdString();
    TProgram& one = startHost(*m_hostOne, {"--port", "5000", "--name", "Sechs"});
    ASSERT_FALSE(one.waitForLine(QStringLiteral("^answering searches")).isEmpty());

    // A fresh link's IPv6 address is usable once the system has made sure that it is its own.
    QList<QStringList> games;
    for (int k = 0; k < 3 && games.isEmpty(); ++k)
        games = list();
    ASSERT_EQ(games.size(), 1) << listed(games).toStdString();
    const QString address = games.front().at(0);
    EXPECT_TRUE(address.startsWith(QStringLiteral("fe80::"))) << address.toStdString();
    EXPECT_TRUE(address.endsWith(QStringLiteral("%") + QString::fromLatin1(LanDevice))) << address.toStdString();
    EXPECT_EQ(games.front().mid(1), (QStringList{"5000", "turns", "0", "10", "waiting", "Sechs"}));

    TProgram bot({"--bot", QStringLiteral("[%1]:5000").arg(address), "--nick", "Sechser"}, inside(*m_lister));
    EXPECT_FALSE(one.waitForLine(QStringLiteral("^nick name 1: Sechser$")).isEmpty())
        << one.lines().join('\n').toStdString() << "\n" << bot.lines().join('\n').toStdString();
}

TEST_F(LanDiscovery, TheLobbyListsAHostOfTheLanAndJoinsItByDoubleClick)
{
    TReportedErrors errors;
    TProgram& one = startHost(*m_hostOne, {"--port", "5000", "--name", "Eins"});
    ASSERT_FALSE(one.waitForLine(QStringLiteral("^answering searches")).isEmpty());

    TLobbyOptions options;
    options.searchLan = true;
    TFormServer lobby(options);
    lobby.show();
    const QString where = lanAddress(0) + QStringLiteral(":5000");
    ASSERT_TRUE(waitUntil([&] { return lobby.LB_Spiele->count() == 1; }, 3 * TFormServer::SearchRefreshMs));
    QListWidgetItem* item = lobby.LB_Spiele->item(0);
    EXPECT_EQ(item->text(), QStringLiteral("Eins, %1, nacheinander, 0/10").arg(where));

    const QRect place = lobby.LB_Spiele->visualItemRect(item);
    QTest::mouseClick(lobby.LB_Spiele->viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_EQ(lobby.E_Address->text(), where);
    EXPECT_TRUE(lobby.clientForms().isEmpty()) << "choosing alone joins nothing";

    lobby.E_NickName->setText(QStringLiteral("Gast"));
    QTest::mouseDClick(lobby.LB_Spiele->viewport(), Qt::LeftButton, {}, place.center());
    ASSERT_EQ(lobby.clientForms().size(), 1);
    ASSERT_TRUE(waitUntil([&] {
        return lobby.ClientForm->sb->currentMessage() == QStringLiteral("Warten auf Mitspieler...");
    })) << lobby.ClientForm->sb->currentMessage().toStdString();
    EXPECT_FALSE(one.waitForLine(QStringLiteral("^nick name 1: Gast$")).isEmpty());
    // The host shows the player's connection by the address it came to, dotted.
    EXPECT_FALSE(one.waitForLine(QStringLiteral("^connection 1: slot 1, address %1$").arg(lanAddress(0))).isEmpty())
        << one.lines().join('\n').toStdString();

    // The next refresh shows the player in the game, and the entry stays chosen.
    lobby.LB_Spiele->setCurrentItem(lobby.LB_Spiele->item(0));
    ASSERT_TRUE(waitUntil([&] { return lobby.LB_Spiele->count() == 1 && lobby.LB_Spiele->item(0)->text().endsWith("1/10"); },
                          3 * TFormServer::SearchRefreshMs));
    EXPECT_EQ(lobby.LB_Spiele->currentRow(), 0);
    lobby.close();
    EXPECT_EQ(errors, QStringList());
}

} // namespace
} // namespace krachberg::netfault
