#include "tests/netfault/NetNamespace.h"

#include "tests/support/Program.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace krachberg::netfault {
namespace {

using test::TProgram;

// The internet of these tests, made of namespaces: the coordinator's machine at a public
// address, routers with a public address on one side and a home network behind masquerade on
// the other, and machines in the homes. Every address is of the ranges kept for
// documentation and tests; none of them exists outside these namespaces.
constexpr const char* CoordinatorAddress = "198.18.0.1";
constexpr const char* RouterAPublic = "203.0.113.10";
constexpr const char* InternetToA = "203.0.113.254";
constexpr const char* RouterBPublic = "198.51.100.10";
constexpr const char* InternetToB = "198.51.100.254";
constexpr int GamePort = 5000;
// A game of two computer players that fire at once ends within this.
constexpr int GameOverMs = 90000;
// How long the coordinator's answers and the relay's pairing may take here: a round trip,
// and the connect-back's time-out for a home behind NAT.
constexpr int CoordinatorMs = 15000;

std::function<void(QProcess&)> inside(const TNetNamespace& ns)
{
    return [&ns](QProcess& process) { ns.placeIn(process); };
}

class Internet : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"ip", "nft", "sysctl"})
            if (toolPath(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (tools/setup installs iproute2, nftables, procps)";
        QString why;
        m_internet = TNetNamespace::make(&why);
        if (!m_internet)
            GTEST_SKIP() << why.toStdString();
        m_routerA = TNetNamespace::make(&why);
        m_homeA = TNetNamespace::make(&why);
        m_routerB = TNetNamespace::make(&why);
        m_homeB = TNetNamespace::make(&why);
        if (!m_homeB)
            GTEST_SKIP() << why.toStdString();
        if (!m_internet->nft(QStringLiteral("add table ip probe\ndelete table ip probe\n"), &why))
            GTEST_SKIP() << "nftables does not work in a network namespace here: " << why.toStdString();
        ASSERT_TRUE(ipIn(*m_internet, {"addr", "add", QStringLiteral("%1/32").arg(CoordinatorAddress), "dev", "lo"}));
        // The internet carries packets between the routers, as well as to the coordinator.
        ASSERT_TRUE(m_internet->run(toolPath(QStringLiteral("sysctl")), {"-w", "net.ipv4.ip_forward=1"}, &why))
            << why.toStdString();
        // Home A: 10.1.0.2 behind router A, which is 203.0.113.10 on the internet.
        ASSERT_TRUE(link(*m_internet, "toa", QStringLiteral("%1/24").arg(InternetToA), *m_routerA, "wan",
                         QStringLiteral("%1/24").arg(RouterAPublic)));
        ASSERT_TRUE(link(*m_routerA, "lan", "10.1.0.1/24", *m_homeA, "eth0", "10.1.0.2/24"));
        ASSERT_TRUE(router(*m_routerA, InternetToA));
        ASSERT_TRUE(ipIn(*m_homeA, {"route", "add", "default", "via", "10.1.0.1"}));
    }

    void TearDown() override { m_programs.clear(); }

    // Home B as one NAT behind the internet: 10.2.0.2 behind router B, 198.51.100.10.
    void homeBBehindOneNat()
    {
        ASSERT_TRUE(link(*m_internet, "tob", QStringLiteral("%1/24").arg(InternetToB), *m_routerB, "wan",
                         QStringLiteral("%1/24").arg(RouterBPublic)));
        ASSERT_TRUE(link(*m_routerB, "lan", "10.2.0.1/24", *m_homeB, "eth0", "10.2.0.2/24"));
        ASSERT_TRUE(router(*m_routerB, InternetToB));
        ASSERT_TRUE(ipIn(*m_homeB, {"route", "add", "default", "via", "10.2.0.1"}));
    }

    // Home B behind two NATs: the provider's (CGNAT, 100.64.0.0/24 inside, 198.51.100.10 on
    // the internet) and the home's own router.
    void homeBBehindCgnat()
    {
        QString why;
        m_provider = TNetNamespace::make(&why);
        ASSERT_TRUE(m_provider) << why.toStdString();
        ASSERT_TRUE(link(*m_internet, "tob", QStringLiteral("%1/24").arg(InternetToB), *m_provider, "wan",
                         QStringLiteral("%1/24").arg(RouterBPublic)));
        ASSERT_TRUE(router(*m_provider, InternetToB));
        ASSERT_TRUE(link(*m_provider, "lan", "100.64.0.1/24", *m_routerB, "wan", "100.64.0.2/24"));
        ASSERT_TRUE(link(*m_routerB, "lan", "10.2.0.1/24", *m_homeB, "eth0", "10.2.0.2/24"));
        ASSERT_TRUE(router(*m_routerB, "100.64.0.1"));
        ASSERT_TRUE(ipIn(*m_homeB, {"route", "add", "default", "via", "10.2.0.1"}));
    }

    // Router A forwards its public game port to the host in home A.
    void forwardGamePortOfA()
    {
        QString why;
        ASSERT_TRUE(m_routerA->nft(QStringLiteral("table ip forward {\n"
                                                  "  chain pre {\n"
                                                  "    type nat hook prerouting priority -100; policy accept;\n"
                                                  "    iifname \"wan\" tcp dport %1 dnat to 10.1.0.2:%1\n"
                                                  "  }\n"
                                                  "}\n")
                                       .arg(GamePort),
                                   &why))
            << why.toStdString();
    }

    bool ipIn(const TNetNamespace& ns, const QStringList& args)
    {
        QString said;
        if (ns.run(toolPath(QStringLiteral("ip")), args, &said))
            return true;
        ADD_FAILURE() << "ip " << args.join(' ').toStdString() << ": " << said.toStdString();
        return false;
    }

    // A veth pair from a (device devA, address addrA) to b (devB, addrB), both ends up.
    bool link(const TNetNamespace& a, const QString& devA, const QString& addrA, const TNetNamespace& b,
              const QString& devB, const QString& addrB)
    {
        const QString bPath =
            QStringLiteral("/proc/%1/fd/%2").arg(QCoreApplication::applicationPid()).arg(b.descriptor());
        return ipIn(a, {"link", "add", devA, "type", "veth", "peer", "name", devB, "netns", bPath}) &&
               ipIn(a, {"addr", "add", addrA, "dev", devA}) && ipIn(a, {"link", "set", devA, "up"}) &&
               ipIn(b, {"addr", "add", addrB, "dev", devB}) && ipIn(b, {"link", "set", devB, "up"});
    }

    // A home router: forwards, its way out is the upstream address, and everything that leaves
    // by "wan" leaves with its address (masquerade); nothing from outside comes in unasked.
    bool router(const TNetNamespace& ns, const char* upstream)
    {
        QString said;
        if (!ns.run(toolPath(QStringLiteral("sysctl")), {"-w", "net.ipv4.ip_forward=1"}, &said)) {
            ADD_FAILURE() << "sysctl: " << said.toStdString();
            return false;
        }
        if (!ipIn(ns, {"route", "add", "default", "via", QString::fromLatin1(upstream)}))
            return false;
        if (!ns.nft(QStringLiteral("table ip nat {\n"
                                   "  chain post {\n"
                                   "    type nat hook postrouting priority 100; policy accept;\n"
                                   "    oifname \"wan\" masquerade\n"
                                   "  }\n"
                                   "}\n"),
                    &said)) {
            ADD_FAILURE() << "nft: " << said.toStdString();
            return false;
        }
        return true;
    }

    TProgram& start(const TNetNamespace& ns, const QStringList& args)
    {
        m_programs.push_back(std::make_unique<TProgram>(args, inside(ns)));
        return *m_programs.back();
    }

    TProgram& startCoordinator()
    {
        TProgram& coordinator = start(*m_internet, {"--coordinator"});
        EXPECT_FALSE(coordinator.waitForLine(QStringLiteral("^coordinator listening on TCP port 28781$")).isEmpty())
            << coordinator.output().toStdString() << coordinator.errorOutput().toStdString();
        return coordinator;
    }

    // A dedicated host in home A registered with the coordinator; its code, or empty.
    QString startHostA(const QStringList& more = {}, const QString& reach = QStringLiteral("über die Weiterleitung"))
    {
        TProgram& host = start(*m_homeA, QStringList{"--server", "--port", QString::number(GamePort), "--coordinator",
                                                     CoordinatorAddress, "--turn-time", "0"} +
                                             more);
        m_hostA = &host;
        const QString line = host.waitForLine(QStringLiteral("^Einladungscode: "), CoordinatorMs);
        EXPECT_FALSE(line.isEmpty()) << host.output().toStdString();
        EXPECT_FALSE(host.waitForLine(QStringLiteral("^Mitspieler aus dem Internet kommen ") + reach + "$",
                                      CoordinatorMs)
                         .isEmpty())
            << host.output().toStdString();
        return line.section(QLatin1Char(' '), 1);
    }

    // A game between a computer player in home B that joins by the code and one in home A
    // that joins on its LAN, to its game over; the way home B's player came.
    void playToGameOver(const QString& code, const QString& way)
    {
        TProgram& guest = start(*m_homeB, {"--bot", code, "--coordinator", CoordinatorAddress, "--nick", "Gast",
                                           "--start", "--delay", "0", "--games", "1"});
        ASSERT_FALSE(guest.waitForLine(QStringLiteral("^Verbunden ") + way + "$", CoordinatorMs).isEmpty())
            << guest.output().toStdString() << guest.errorOutput().toStdString();
        ASSERT_FALSE(m_hostA->waitForLine(QStringLiteral("^nick name \\d+: Gast$")).isEmpty())
            << m_hostA->output().toStdString();
        TProgram& local = start(*m_homeA, {"--bot", QStringLiteral("127.0.0.1:%1").arg(GamePort), "--nick", "Daheim",
                                           "--delay", "0", "--games", "1"});
        EXPECT_FALSE(m_hostA->waitForLine(QStringLiteral("^game over$"), GameOverMs).isEmpty())
            << m_hostA->output().toStdString();
        ASSERT_TRUE(guest.waitFinished(CoordinatorMs)) << guest.output().toStdString();
        EXPECT_EQ(guest.exitCode(), 0) << guest.errorOutput().toStdString();
        EXPECT_TRUE(guest.output().contains(QStringLiteral("Spielende"))) << guest.output().toStdString();
        EXPECT_TRUE(local.waitFinished(CoordinatorMs));
    }

    std::unique_ptr<TNetNamespace> m_internet;
    std::unique_ptr<TNetNamespace> m_routerA;
    std::unique_ptr<TNetNamespace> m_homeA;
    std::unique_ptr<TNetNamespace> m_routerB;
    std::unique_ptr<TNetNamespace> m_homeB;
    std::unique_ptr<TNetNamespace> m_provider;
    std::vector<std::unique_ptr<TProgram>> m_programs;
    TProgram* m_hostA = nullptr;
};

TEST_F(Internet, AJoinFromBehindAnotherNatGoesThroughTheRelayToGameOver)
{
    homeBBehindOneNat();
    TProgram& coordinator = startCoordinator();
    const QString code = startHostA();
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-Z]{4}-[0-9A-Z]{4}$")).match(code).hasMatch()) << code.toStdString();
    playToGameOver(code, QStringLiteral("über die Weiterleitung"));
    // The relay paired home B's public address with home A's.
    EXPECT_FALSE(coordinator.linesMatching(QStringLiteral("^relay \\d+: %1 with %2$").arg(RouterBPublic, RouterAPublic))
                     .isEmpty())
        << coordinator.output().toStdString();
}

TEST_F(Internet, AJoinGoesDirectWhereTheHostsPortIsForwarded)
{
    homeBBehindOneNat();
    forwardGamePortOfA();
    TProgram& coordinator = startCoordinator();
    const QString code = startHostA({}, QStringLiteral("direkt"));
    playToGameOver(code, QStringLiteral("direkt"));
    EXPECT_TRUE(coordinator.linesMatching(QStringLiteral("^relay ")).isEmpty()) << coordinator.output().toStdString();
}

TEST_F(Internet, AHomeBehindTwoNatsStillPlaysThroughTheRelay)
{
    homeBBehindCgnat();
    startCoordinator();
    const QString code = startHostA();
    playToGameOver(code, QStringLiteral("über die Weiterleitung"));
}

TEST_F(Internet, AnUnknownCodeAndAStoppedHostAreToldInGerman)
{
    homeBBehindOneNat();
    startCoordinator();
    const QString code = startHostA();
    TProgram unknown({"--bot", "ZZZZ-ZZZZ", "--coordinator", CoordinatorAddress}, inside(*m_homeB));
    ASSERT_TRUE(unknown.waitFinished(CoordinatorMs));
    EXPECT_EQ(unknown.exitCode(), 1);
    EXPECT_TRUE(unknown.errorOutput().contains(QStringLiteral("Unbekannter Einladungscode")))
        << unknown.errorOutput().toStdString();
    EXPECT_TRUE(unknown.lines().contains(QStringLiteral("Keine Verbindung zu ZZZZ-ZZZZ: Unbekannter Einladungscode.")))
        << unknown.output().toStdString();

    ASSERT_TRUE(m_hostA->sendSignal(SIGTERM));
    ASSERT_TRUE(m_hostA->waitFinished());
    TProgram gone({"--bot", code, "--coordinator", CoordinatorAddress}, inside(*m_homeB));
    ASSERT_TRUE(gone.waitFinished(CoordinatorMs));
    EXPECT_EQ(gone.exitCode(), 1);
    EXPECT_TRUE(gone.errorOutput().contains(QStringLiteral("Der Gastgeber ist nicht mehr da")))
        << gone.errorOutput().toStdString();

    // Nobody listens where the coordinator should be.
    TProgram nobody({"--bot", "krachberg://" + code + "@192.0.2.77"}, inside(*m_homeB));
    ASSERT_TRUE(nobody.waitFinished(CoordinatorMs + 5000));
    EXPECT_EQ(nobody.exitCode(), 1);
    EXPECT_TRUE(nobody.errorOutput().contains(QStringLiteral("Die Vermittlung"))) << nobody.errorOutput().toStdString();
}

TEST_F(Internet, TheListShowsAPublicGameAndNotAPrivateOne)
{
    homeBBehindOneNat();
    startCoordinator();
    const QString open = startHostA({"--public", "--name", "Offene Runde"});
    TProgram& closed = start(*m_homeB, {"--server", "--port", "5001", "--coordinator", CoordinatorAddress, "--name",
                                        "Unter uns"});
    ASSERT_FALSE(closed.waitForLine(QStringLiteral("^Einladungscode: "), CoordinatorMs).isEmpty());

    TProgram list({"--list", "--coordinator", CoordinatorAddress}, inside(*m_homeB));
    ASSERT_TRUE(list.waitFinished(CoordinatorMs));
    EXPECT_EQ(list.exitCode(), 0) << list.errorOutput().toStdString();
    EXPECT_EQ(list.lines(), QStringList{open + "\trelay\tturns\t0\t10\twaiting\tOffene Runde"});
}

} // namespace
} // namespace krachberg::netfault
