#include "tests/netfault/HomeRouter.h"
#include "tests/netfault/NetFaultTest.h"
#include "tests/netfault/RawPlayer.h"

#include "lobby/FormServer.h"
#include "tests/support/Program.h"
#include "tests/support/ReportedErrors.h"
#include "toolkit/PortMapper.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace krachberg::netfault {
namespace {

using test::TProgram;

// The host's line about the internet comes within the mapper's budget of about 10 s; a little
// more for a busy machine.
constexpr int InternetLineMs = 20000;
// Two computer players that fire at once play a game to its end well within this.
constexpr int GameMs = 90000;

std::string lastLines(const TProgram& program)
{
    return program.lines().mid(std::max<qsizetype>(0, program.lines().size() - 30)).join('\n').toStdString();
}

// The test lives in the home network (its own namespace), behind a router of its own, with the
// internet beyond.
class PortMapping : public NetFaultTest {
protected:
    void makeHome(THomeNetwork::TFront front)
    {
        QString why;
        m_net = THomeNetwork::make(*m_ns, front, &why);
        if (!m_net)
            GTEST_SKIP() << "cannot make a home network: " << why.toStdString();
    }
    void startService(bool natPmp = true)
    {
        QString why;
        if (!m_net->startMappingService(&why, natPmp))
            GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override
    {
        m_net.reset();
        NetFaultTest::TearDown();
    }
    // A connection from the internet to the router's outside address and port; true once it
    // is made.
    bool friendConnects(std::uint16_t port)
    {
        std::unique_ptr<TRawPlayer> player;
        if (!m_net->internet().inside(
                [&] { player = std::make_unique<TRawPlayer>(port, QHostAddress(QString::fromLatin1(RouterOutsideAddress)), 0); }))
            return false;
        return waitUntil([&] { return player->isConnected(); });
    }

    std::unique_ptr<THomeNetwork> m_net;
};

struct TMappingCase {
    const char* name;
    bool natPmp;
    std::uint16_t gamePort;
    const char* method;
    std::uint16_t externalPort;
};

// The dedicated host asks the router for its port, logs where it can be reached, can be reached
// there from outside, and takes the port back when it is stopped with SIGTERM: over NAT-PMP,
// over UPnP-IGD where the router speaks only that, and with an outside port of its own for a
// game port below 1024.
TEST_F(PortMapping, TheDedicatedHostMapsItsPortAndDeletesTheMappingOnSigterm)
{
    const TMappingCase cases[] = {
        {"NAT-PMP", true, 5000, "NAT-PMP", 5000},
        {"NAT-PMP, port 80", true, 80, "NAT-PMP", 28781},
        {"UPnP-IGD, port 80", false, 80, "UPnP-IGD", 28781},
    };
    for (const TMappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case behind a router of its own, which has never seen the one before.
        m_net.reset();
        m_ns.reset();
        QString why;
        m_ns = enterFilteredNamespace(&why);
        if (!m_ns)
            GTEST_SKIP() << why.toStdString();
        makeHome(THomeNetwork::TFront::None);
        if (IsSkipped())
            return;
        startService(c.natPmp);
        if (IsSkipped())
            return;
        TProgram host({"--server", "--internet", "--port", QString::number(c.gamePort)});
        const QString line = host.waitForLine(QStringLiteral("^internet: "), InternetLineMs);
        const QString where = QStringLiteral("%1:%2").arg(QString::fromLatin1(RouterOutsideAddress)).arg(c.externalPort);
        ASSERT_TRUE(line.startsWith(QStringLiteral("internet: reachable at %1 (%2, lease 7200 s;").arg(where, c.method)))
            << lastLines(host) << "\n" << m_net->serviceOutput().toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("invitation krachberg://") + where)) << line.toStdString();
        EXPECT_TRUE(m_net->forwards().contains(
            QStringLiteral("dport %1 dnat ip to %2:%3").arg(c.externalPort).arg(HomeAddress).arg(c.gamePort)))
            << m_net->forwards().toStdString();
        EXPECT_TRUE(friendConnects(c.externalPort));

        ASSERT_TRUE(host.sendSignal(SIGTERM));
        ASSERT_TRUE(host.waitFinished());
        EXPECT_EQ(host.linesMatching(QStringLiteral("^internet: port mapping deleted$")).size(), 1) << lastLines(host);
        EXPECT_FALSE(m_net->forwards().contains(QStringLiteral("dnat"))) << m_net->forwards().toStdString();
    }
}

// Two machines of one home host on the same port: the second one's outside port is taken, and it
// is given another, by the router (NAT-PMP) or by trying the next ones (UPnP-IGD).
TEST_F(PortMapping, ASecondHostAtHomeOnTheSamePortGetsAnotherOutsidePort)
{
    for (const bool natPmp : {true, false}) {
        SCOPED_TRACE(natPmp ? "NAT-PMP" : "UPnP-IGD");
        m_net.reset();
        m_ns.reset();
        QString why;
        m_ns = enterFilteredNamespace(&why);
        if (!m_ns)
            GTEST_SKIP() << why.toStdString();
        std::unique_ptr<TNetNamespace> neighbour = TNetNamespace::make(&why);
        if (!neighbour)
            GTEST_SKIP() << why.toStdString();
        m_net = THomeNetwork::make(*m_ns, THomeNetwork::TFront::None, &why, neighbour.get());
        if (!m_net)
            GTEST_SKIP() << "cannot make a home network: " << why.toStdString();
        startService(natPmp);
        if (IsSkipped())
            return;
        const QRegularExpression reachable(QStringLiteral("^internet: reachable at 11\\.1\\.1\\.1:(\\d+) "));
        TProgram first({"--server", "--internet", "--port", "5000"});
        const QString firstLine = first.waitForLine(reachable, InternetLineMs);
        ASSERT_EQ(reachable.match(firstLine).captured(1), QStringLiteral("5000")) << lastLines(first);
        TProgram second({"--server", "--internet", "--port", "5000"},
                        [&neighbour](QProcess& p) { neighbour->placeIn(p); });
        const QString secondLine = second.waitForLine(reachable, InternetLineMs);
        const QString port = reachable.match(secondLine).captured(1);
        ASSERT_FALSE(port.isEmpty()) << lastLines(second) << "\n" << m_net->serviceOutput().toStdString();
        EXPECT_NE(port, QStringLiteral("5000"));
        if (!natPmp) {
            EXPECT_EQ(port, QStringLiteral("5001")) << "the next port";
        }
        const QString forwards = m_net->forwards();
        EXPECT_TRUE(forwards.contains(QStringLiteral("dport 5000 dnat ip to %1:5000").arg(HomeAddress)))
            << forwards.toStdString();
        EXPECT_TRUE(forwards.contains(QStringLiteral("dport %1 dnat ip to %2:5000").arg(port, NeighbourAddress)))
            << forwards.toStdString();
        EXPECT_TRUE(friendConnects(static_cast<std::uint16_t>(port.toUInt())));
    }
}

// A mapping is renewed at half its lease for as long as the mapper lives, and the router keeps
// it past its first lease; a lease of a few seconds shows it in a few seconds.
TEST_F(PortMapping, ALeaseIsRenewedAtHalfTimeAndTheMappingOutlivesIt)
{
    // Renewed every 3 s: a renewal late by a second on a busy machine still comes in time.
    constexpr std::int32_t ShortLeaseS = 6;
    for (const bool natPmp : {true, false}) {
        SCOPED_TRACE(natPmp ? "NAT-PMP" : "UPnP-IGD");
        m_net.reset();
        m_ns.reset();
        QString why;
        m_ns = enterFilteredNamespace(&why);
        if (!m_ns)
            GTEST_SKIP() << why.toStdString();
        makeHome(THomeNetwork::TFront::None);
        if (IsSkipped())
            return;
        startService(natPmp);
        if (IsSkipped())
            return;
        TRouterPortMapper mapper(nullptr, ShortLeaseS);
        QSignalSpy finished(&mapper, &TPortMapper::finished);
        QSignalSpy lost(&mapper, &TPortMapper::lost);
        mapper.map(5000);
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, InternetLineMs));
        const auto mapping = finished.at(0).at(0).value<TPortMapping>();
        ASSERT_EQ(mapping.outcome, TMappingOutcome::Mapped) << mapping.detail.toStdString();
        EXPECT_EQ(mapping.leaseS, ShortLeaseS);
        // What miniupnpd logs for each request for the mapping, the first and each renewal.
        const QString request = natPmp ? QStringLiteral("NAT-PMP port mapping request : 5000->")
                                       : QStringLiteral("AddPortMapping: ext port 5000 ");
        const qsizetype asked = m_net->serviceOutput().count(request);
        // Past two leases: three renewals, and the forward there all along (looked at twice a
        // second, since each look runs nft).
        bool stayed = true;
        QElapsedTimer sinceLook;
        sinceLook.start();
        const bool renewed = waitUntil(
            [&] {
                if (sinceLook.elapsed() >= 500) {
                    stayed = stayed && m_net->forwards().contains(QStringLiteral("dport 5000"));
                    sinceLook.restart();
                }
                return m_net->serviceOutput().count(request) >= asked + 3;
            },
            3 * ShortLeaseS * 1000 + DefaultWaitMs);
        EXPECT_TRUE(renewed) << m_net->serviceOutput().toStdString();
        EXPECT_TRUE(stayed) << m_net->forwards().toStdString();
        EXPECT_EQ(lost.count(), 0);
        EXPECT_EQ(mapper.unmapNow(), QStringLiteral("deleted"));
        EXPECT_FALSE(m_net->forwards().contains(QStringLiteral("dnat"))) << m_net->forwards().toStdString();
    }
}

// Two friends in the internet join the host at the address its log gives and play a game to
// its end. The internet has no way to the home network but the router's forward.
TEST_F(PortMapping, FriendsOutsideJoinAtTheLoggedAddressAndPlayToGameOver)
{
    makeHome(THomeNetwork::TFront::None);
    if (IsSkipped())
        return;
    startService();
    if (IsSkipped())
        return;
    TProgram host({"--server", "--internet", "--port", "5000", "--seed", "7", "--turn-time", "0"});
    const QRegularExpression reachable(QStringLiteral("^internet: reachable at (\\S+) "));
    const QString line = host.waitForLine(reachable, InternetLineMs);
    ASSERT_FALSE(line.isEmpty()) << lastLines(host) << "\n" << m_net->serviceOutput().toStdString();
    const QString where = reachable.match(line).captured(1);
    EXPECT_EQ(where, QStringLiteral("%1:5000").arg(QString::fromLatin1(RouterOutsideAddress)));

    const auto inInternet = [this](QProcess& p) { m_net->internet().placeIn(p); };
    TProgram anna({"--bot", where, "--nick", "Anna", "--seed", "1", "--start", "--delay", "0", "--games", "1"}, inInternet);
    TProgram ben({"--bot", where, "--nick", "Ben", "--seed", "2", "--start", "--delay", "0", "--games", "1"}, inInternet);
    ASSERT_TRUE(waitUntil(
        [&] {
            return anna.process().state() == QProcess::NotRunning && ben.process().state() == QProcess::NotRunning;
        },
        GameMs))
        << lastLines(host) << "\nAnna:\n" << lastLines(anna) << "\nBen:\n" << lastLines(ben);
    EXPECT_EQ(anna.exitCode(), 0) << anna.errorOutput().toStdString();
    EXPECT_EQ(ben.exitCode(), 0) << ben.errorOutput().toStdString();
    EXPECT_EQ(host.linesMatching(QStringLiteral("^game over$")).size(), 1) << lastLines(host);
}

// Without a mapping service on the router, the host says so and hosts all the same.
TEST_F(PortMapping, WithoutAMappingServiceTheHostSaysSoAndHostsAnyway)
{
    makeHome(THomeNetwork::TFront::None);
    if (IsSkipped())
        return;
    TProgram host({"--server", "--internet", "--port", "5000"});
    ASSERT_EQ(host.listeningPort(), 5000);
    const QString line = host.waitForLine(QStringLiteral("^internet: "), InternetLineMs);
    EXPECT_TRUE(line.startsWith(QStringLiteral("internet: no router answered NAT-PMP or UPnP-IGD"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("forward TCP port 5000 by hand"))) << line.toStdString();
    TRawPlayer player(5000);
    EXPECT_TRUE(waitUntil([&] { return player.isConnected(); })) << "the host plays on";
    EXPECT_EQ(host.process().state(), QProcess::Running);
}

// Behind a second router (the home router's outside link in the provider's shared range), the
// router has no outside address to give: the host says a direct invitation cannot work, and
// nothing is mapped.
TEST_F(PortMapping, BehindASecondRouterTheHostGivesTheDoubleNatLine)
{
    makeHome(THomeNetwork::TFront::SecondRouter);
    if (IsSkipped())
        return;
    startService();
    if (IsSkipped())
        return;
    TProgram host({"--server", "--internet", "--port", "5000"});
    const QString line = host.waitForLine(QStringLiteral("^internet: "), InternetLineMs);
    EXPECT_TRUE(line.startsWith(QStringLiteral("internet: double NAT: a second router or the provider's network "
                                               "(CGNAT) stands in front of the router")))
        << line.toStdString() << "\n" << m_net->serviceOutput().toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("a direct invitation cannot work"))) << line.toStdString();
    EXPECT_FALSE(m_net->forwards().contains(QStringLiteral("dnat"))) << m_net->forwards().toStdString();
}

TLobbyOptions internetLobbyOptions()
{
    TLobbyOptions options;
    options.port = 5000;
    options.discoveryPort = 0;
    return options;
}

// The lobby with "Im Internet anbieten": the line under the host view says where friends
// reach it, "Einladung kopieren" puts that link on the clipboard, a friend outside reaches it,
// and closing the lobby takes the port back.
TEST_F(PortMapping, TheLobbyOffersItsGameAndCopiesTheInvitation)
{
    makeHome(THomeNetwork::TFront::None);
    if (IsSkipped())
        return;
    startService();
    if (IsSkipped())
        return;
    TReportedErrors errors;
    {
        TFormServer lobby(internetLobbyOptions());
        lobby.show();
        EXPECT_FALSE(lobby.CB_Internet->isChecked()) << "off at first";
        lobby.CB_Internet->setChecked(true);
        lobby.B_Server->click();
        EXPECT_FALSE(lobby.CB_Internet->isEnabled());
        const QString where = QStringLiteral("%1:5000").arg(QString::fromLatin1(RouterOutsideAddress));
        ASSERT_TRUE(waitUntil(
            [&] { return lobby.L_Internet->text().startsWith(QStringLiteral("Im Internet erreichbar unter ") + where); },
            InternetLineMs))
            << lobby.L_Internet->text().toStdString();
        lobby.B_Einladung->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("krachberg://") + where);
        EXPECT_TRUE(friendConnects(5000));
        lobby.close();
    }
    EXPECT_FALSE(m_net->forwards().contains(QStringLiteral("dnat"))) << m_net->forwards().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PortMapping, TheLobbyBehindASecondRouterShowsTheDoubleNatLine)
{
    makeHome(THomeNetwork::TFront::SecondRouter);
    if (IsSkipped())
        return;
    startService();
    if (IsSkipped())
        return;
    TReportedErrors errors;
    TFormServer lobby(internetLobbyOptions());
    lobby.show();
    lobby.CB_Internet->setChecked(true);
    lobby.B_Server->click();
    ASSERT_TRUE(waitUntil([&] { return lobby.L_Internet->text().contains(QStringLiteral("doppeltes NAT")); },
                          InternetLineMs))
        << lobby.L_Internet->text().toStdString();
    EXPECT_EQ(lobby.L_Internet->text(),
              QStringLiteral("Vor Ihrem Router steht ein zweiter Router oder das Netz Ihres Anbieters (doppeltes NAT, "
                             "CGNAT): eine direkte Einladung kann so nicht funktionieren."));
    // The invitation still names this machine, for players on the LAN.
    lobby.B_Einladung->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("krachberg://%1:5000").arg(QString::fromLatin1(HomeAddress)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

class InvitationLink : public NetFaultTest {};

// `krachberg krachberg://ADDRESS:PORT`, as the desktop starts it for a link: the lobby opens
// with a player window that joins that game. The lobby searches every network it is on, so it
// runs only in the test's own namespace.
TEST_F(InvitationLink, TheProgramOpensTheLobbyJoiningTheGame)
{
    TProgram host({"--server", "--port", "0"});
    const std::uint16_t port = host.listeningPort();
    ASSERT_NE(port, 0) << lastLines(host);
    const QTemporaryDir home;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    variables.insert(QStringLiteral("HOME"), home.path());
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    variables.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    TProgram lobby({QStringLiteral("krachberg://127.0.0.1:%1").arg(port)}, test::environment(variables));
    EXPECT_FALSE(host.waitForLine(QStringLiteral("^nick name 1: ")).isEmpty())
        << lastLines(host) << "\nthe lobby:\n" << lobby.errorOutput().toStdString();
    EXPECT_EQ(lobby.process().state(), QProcess::Running);
}

} // namespace
} // namespace krachberg::netfault
