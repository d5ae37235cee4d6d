/*
 * Builds a small internet out of network namespaces: a home network behind a router, an optional
 * second router in front of it, and a friend's machine outside. make creates the namespaces, joins
 * them by veth pairs and loads the filter rules. startMappingService then runs miniupnpd inside
 * the home router, where it can add forwards to chains that the rules leave empty. forwards and
 * serviceOutput show what it did, and the destructor stops it. Setup steps report failure by their
 * result and put the reason in why.
 */
#include "tests/netfault/HomeRouter.h"

#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace krachberg::netfault {

namespace {

constexpr const char* MiniupnpdPath = "/usr/sbin/miniupnpd";
// How long miniupnpd may take to come up and to go.
constexpr int ServiceStartMs = 10000;
// Applies to each of the two waits in the destructor, so stopping can take up to twice as long.
constexpr int ServiceStopMs = 5000;

QString pathOf(const TNetNamespace& ns)
{
    // A descriptor number means nothing in another process, so ip gets the path through this
    // process's own table. It works only while this process holds the descriptor open.
    return QStringLiteral("/proc/%1/fd/%2").arg(QCoreApplication::applicationPid()).arg(ns.descriptor());
}

// A veth pair from a's device to b's, each end with its address in a /24, up.
bool link(const TNetNamespace& a, const QString& aDevice, const QString& aAddress, const TNetNamespace& b,
          const QString& bDevice, const QString& bAddress, QString* why)
{
    const QString ip = toolPath(QStringLiteral("ip"));
    if (ip.isEmpty()) {
        *why = QStringLiteral("ip is not installed");
        return false;
    }
    // Keeps what ip printed as the reason. The calls below are joined by &&, so the first failure
    // ends the chain and why names that step.
    const auto step = [&](const TNetNamespace& ns, const QStringList& args) {
        QString said;
        if (ns.run(ip, args, &said))
            return true;
        *why = QStringLiteral("ip %1: %2").arg(args.join(QLatin1Char(' ')), said);
        return false;
    };
    // The peer is created directly in b's namespace, so its name need not be free in a. From then
    // on each end can only be set up from its own side, hence the steps run in b.
    return step(a, {"link", "add", aDevice, "type", "veth", "peer", "name", bDevice, "netns", pathOf(b)}) &&
           step(a, {"addr", "add", aAddress + "/24", "dev", aDevice}) && step(a, {"link", "set", aDevice, "up"}) &&
           step(b, {"addr", "add", bAddress + "/24", "dev", bDevice}) && step(b, {"link", "set", bDevice, "up"});
}

// Call it only once the device has its address and is up: the kernel refuses a gateway that it
// cannot reach directly.
bool route(const TNetNamespace& ns, const QString& via, QString* why)
{
    QString said;
    if (ns.run(toolPath(QStringLiteral("ip")), {"route", "add", "default", "via", via}, &said))
        return true;
    *why = QStringLiteral("ip route add default via %1: %2").arg(via, said);
    return false;
}

// Each network namespace has its own forwarding switch, so the shell that writes it must run
// inside ns. Without it the router would answer for itself but pass nothing on.
bool forward(const TNetNamespace& ns, QString* why)
{
    QString said;
    if (ns.run(QStringLiteral("/bin/sh"), {"-c", "echo 1 > /proc/sys/net/ipv4/ip_forward"}, &said))
        return true;
    *why = QStringLiteral("cannot turn on forwarding: ") + said;
    return false;
}

// A home router's filter: what comes from inside goes out masqueraded, answers come back,
// and from outside only what miniupnpd forwards (its chains, which it fills itself, in the
// table and with the names it looks for by default).
QString routerRules(const QString& inside, const QString& outside)
{
    // The forward chain drops whatever none of its rules accepts, so a new connection from outside
    // gets through only by a rule in the miniupnpd chain. Destinations are rewritten in
    // prerouting, before routing, so the forward chain already sees the address inside the home.
    // Masquerading gives outgoing packets the address of the outside device, to which the answers
    // then return.
    return QStringLiteral(R"(table inet filter {
  chain miniupnpd {
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting_miniupnpd {
  }
  chain forward {
    type filter hook forward priority 0; policy drop;
    jump miniupnpd
    ct state established,related accept
    iifname "%1" oifname "%2" accept
  }
  chain prerouting {
    type nat hook prerouting priority -100; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    jump postrouting_miniupnpd
    oifname "%2" masquerade
  }
}
)")
        .arg(inside, outside);
}

// The router's side of the home network: a bridge with its address, and each machine of the
// home joined to it by a veth pair, with its address and the router as its way out.
bool homeNetwork(const TNetNamespace& router, const QList<std::pair<const TNetNamespace*, QString>>& machines,
                 QString* why)
{
    const QString ip = toolPath(QStringLiteral("ip"));
    const auto step = [&](const TNetNamespace& ns, const QStringList& args) {
        QString said;
        if (ns.run(ip, args, &said))
            return true;
        *why = QStringLiteral("ip %1: %2").arg(args.join(QLatin1Char(' ')), said);
        return false;
    };
    // The bridge itself carries the router's address, so that one address serves all the machines
    // joined to it.
    if (!step(router, {"link", "add", "br0", "type", "bridge"}) ||
        !step(router, {"addr", "add", QString::fromLatin1(RouterLanAddress) + "/24", "dev", "br0"}) ||
        !step(router, {"link", "set", "br0", "up"}))
        return false;
    int k = 0;
    for (const auto& [machine, address] : machines) {
        // The router's ends share one namespace and need different names, lan0, lan1 and so on.
        // The machines' ends can all be eth0, since each lies in a namespace of its own.
        const QString port = QStringLiteral("lan%1").arg(k++);
        if (!step(router, {"link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", pathOf(*machine)}) ||
            !step(router, {"link", "set", port, "master", "br0"}) || !step(router, {"link", "set", port, "up"}) ||
            !step(*machine, {"addr", "add", address + "/24", "dev", "eth0"}) ||
            !step(*machine, {"link", "set", "eth0", "up"}) || !route(*machine, RouterLanAddress, why))
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<THomeNetwork> THomeNetwork::make(const TNetNamespace& home, TFront front, QString* why,
                                                 const TNetNamespace* neighbour)
{
    // Owned from the start, so an early return destroys what has been made so far; the destructor
    // finds no service yet and has nothing to stop.
    std::unique_ptr<THomeNetwork> net(new THomeNetwork);
    net->m_router = TNetNamespace::make(why);
    if (!net->m_router)
        return nullptr;
    net->m_internet = TNetNamespace::make(why);
    if (!net->m_internet)
        return nullptr;
    const TNetNamespace& router = *net->m_router;
    // Also covers route, which runs ip without asking whether it is installed.
    if (toolPath(QStringLiteral("ip")).isEmpty()) {
        *why = QStringLiteral("ip is not installed");
        return nullptr;
    }
    QList<std::pair<const TNetNamespace*, QString>> machines{{&home, QString::fromLatin1(HomeAddress)}};
    if (neighbour != nullptr)
        machines.append({neighbour, QString::fromLatin1(NeighbourAddress)});
    if (!homeNetwork(router, machines, why) || !forward(router, why))
        return nullptr;
    QString said;
    if (front == TFront::None) {
        // The router itself holds the outside address here. It gets no default route, so it
        // reaches only the networks it is joined to.
        if (!link(router, "wan0", RouterOutsideAddress, *net->m_internet, "eth0", FriendAddress, why))
            return nullptr;
    } else {
        // With a second router the outside address moves to that one, and the home router gets a
        // shared address and a default route to it. Traffic from home is then masqueraded twice.
        // miniupnpd runs only in the home router, so a forward made there opens nothing in the
        // outer one, whose own miniupnpd chains stay empty.
        net->m_outer = TNetNamespace::make(why);
        if (!net->m_outer)
            return nullptr;
        const TNetNamespace& outer = *net->m_outer;
        if (!link(router, "wan0", SharedRouterAddress, outer, "lan0", SharedGatewayAddress, why) ||
            !route(router, SharedGatewayAddress, why) ||
            !link(outer, "wan0", RouterOutsideAddress, *net->m_internet, "eth0", FriendAddress, why) ||
            !forward(outer, why))
            return nullptr;
        if (!outer.nft(routerRules("lan0", "wan0"), &said)) {
            *why = QStringLiteral("nft in the second router: ") + said;
            return nullptr;
        }
    }
    // Packets from the home machines reach the forward chain as coming from the bridge, not from
    // lan0 or lan1, so br0 is the inside device.
    if (!router.nft(routerRules("br0", "wan0"), &said)) {
        *why = QStringLiteral("nft in the router: ") + said;
        return nullptr;
    }
    if (!net->m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder for miniupnpd");
        return nullptr;
    }
    return net;
}

THomeNetwork::~THomeNetwork()
{
    // miniupnpd is first asked to end and killed only if it does not in time. The last wait
    // collects the killed process. The members, the router's namespace among them, are destroyed
    // only after this body.
    if (m_service) {
        m_service->terminate();
        if (!m_service->waitForFinished(ServiceStopMs))
            m_service->kill();
        m_service->waitForFinished(ServiceStopMs);
    }
}

bool THomeNetwork::startMappingService(QString* why, bool natPmp)
{
    if (!QFileInfo(QString::fromLatin1(MiniupnpdPath)).isExecutable()) {
        *why = QStringLiteral("miniupnpd is not installed (tools/setup installs miniupnpd-nftables)");
        return false;
    }
    const QString config = m_dir.filePath(QStringLiteral("miniupnpd.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write ") + config;
        return false;
    }
    // Forwards to any port of the home network but from outside ports below 1024.
    file.write(natPmp ? "enable_natpmp=yes\n" : "enable_natpmp=no\n");
    // The allow and deny lines are tried in order and the first match decides, so the deny must
    // come last. A home machine asking for outside port 5000 matches the allow; one asking for
    // port 80 falls through to the deny. The network is written out here and has to agree with the
    // addresses given to the home machines.
    file.write("ext_ifname=wan0\n"
               "listening_ip=br0\n"
               "http_port=0\n"
               "enable_upnp=yes\n"
               "secure_mode=yes\n"
               "system_uptime=yes\n"
               "uuid=6c1e6a3c-3b2a-4f6e-9d1c-1b7a5e2f0a28\n"
               "allow 1024-65535 192.168.77.0/24 1-65535\n"
               "deny 0-65535 0.0.0.0/0 0-65535\n");
    // Closing writes out what is still buffered, so that miniupnpd reads the whole configuration.
    file.close();
    m_service = std::make_unique<QProcess>();
    // In the router, and ended with the test even where the test dies before its destructor.
    const int router = m_router->descriptor();
    // Runs in the child between fork and exec, so it makes plain system calls only and gets the
    // descriptor by value. miniupnpd thus starts already inside the router. If either call fails
    // the child exits, and the wait below sees it as not running.
    m_service->setChildProcessModifier([router] {
        if (::setns(router, CLONE_NEWNET) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
            ::_exit(127);
    });
    // readAll reads standard output only, so messages on the error channel have to be merged in to
    // be found below.
    m_service->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_service.get(), &QProcess::readyRead, m_service.get(),
                     [this] { m_serviceOutput += m_service->readAll(); });
    // With -d miniupnpd stays in the foreground and prints its messages, so the process watched
    // here is the service itself.
    m_service->start(QString::fromLatin1(MiniupnpdPath),
                     {"-d", "-f", config, "-P", m_dir.filePath(QStringLiteral("miniupnpd.pid"))});
    // It says it is listening last of all it sets up: for NAT-PMP, or else for HTTP.
    const QByteArray ready = natPmp ? QByteArray("Listening for NAT-PMP") : QByteArray("HTTP listening on port");
    // Ends on the ready message or on the end of the process, so a failed start does not use up
    // the whole ten seconds.
    const bool up = waitUntil(
        [this, ready] { return m_serviceOutput.contains(ready) || m_service->state() == QProcess::NotRunning; },
        ServiceStartMs);
    // The wait also succeeds when the process has ended, so it must still be running to count as
    // started.
    if (up && m_service->state() == QProcess::Running)
        return true;
    *why = QStringLiteral("miniupnpd did not come up: ") + QString::fromLocal8Bit(m_serviceOutput);
    return false;
}

QString THomeNetwork::forwards() const
{
    // Lists the rules in the kernel instead of asking miniupnpd, so it shows the forwards really
    // in force. The text includes the table and chain around them even when there is no forward.
    QString listing;
    m_router->run(toolPath(QStringLiteral("nft")), {"list", "chain", "inet", "filter", "prerouting_miniupnpd"},
                  &listing);
    return listing;
}

QString THomeNetwork::serviceOutput()
{
    // Fetches what has arrived but not yet been collected by the readyRead handler. Before the
    // service is started there is no process, and the text is empty.
    if (m_service)
        m_serviceOutput += m_service->readAll();
    return QString::fromLocal8Bit(m_serviceOutput);
}

} // namespace krachberg::netfault
