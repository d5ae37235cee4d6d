/*
 * Makes network namespaces with system calls, and sets up links, packet filters and TCP inside
 * them by running ip, nft and sysctl there. A namespace is held by an open descriptor; one that
 * was entered also keeps the descriptor of the place to return to. Commands go through run(),
 * whose child process steps into the namespace before the program starts, so the calling thread
 * stays where it is. Links have to be joined before makeLanTcp, which replaces a route on their
 * devices. Failures come back as false, null or an empty result, mostly with the reason in *why.
 */
#include "tests/netfault/NetNamespace.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace krachberg::netfault {

namespace {

// How long ip or nft may take for one command; they answer at once.
constexpr int ToolMs = 10000;

// Uses errno as it stands at the call, so it belongs right after the failed call, before another
// one can replace the reason.
QString errnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Namespaces belong to threads: unshare and setns move only the calling one. Hence thread-self, as
// /proc/self would show the main thread's namespace. The open descriptor also keeps the namespace
// alive.
int openOwnNamespace()
{
    return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

// A fresh namespace has lo down: nothing reaches 127.0.0.1 until it is up.
bool bringUpLoopback(QString* why)
{
    // The socket only carries the ioctl requests. It belongs to the namespace the thread is in
    // now, so they reach that namespace's lo.
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *why = errnoText("cannot make a socket to bring up lo");
        return false;
    }
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        // The flags were read first so that setting IFF_UP leaves the others as they are.
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        up = ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    }
    if (!up)
        *why = errnoText("cannot bring up lo");
    ::close(s);
    return up;
}

// The kernel takes an id map in a single write, so a short write counts as a failure and is not
// continued.
bool writeFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    return written;
}

// Root makes a namespace as it is. Anyone else may get one inside a user namespace of their
// own, where the machine allows that; there they are root of the namespaces they made.
bool unshareNetwork(QString* why)
{
    if (::unshare(CLONE_NEWNET) == 0)
        return true;
    // Kept now because the second unshare replaces errno; if that fails too, the message gives
    // both reasons.
    const QString asIs = errnoText("cannot make a network namespace");
    if (::geteuid() == 0) {
        *why = asIs;
        return false;
    }
    // Both ids are read before unshare: in a new user namespace without a map they would read as
    // the overflow id, not the user's own.
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray gid = QByteArray::number(::getegid());
    // Asked for together, the network namespace belongs to the new user namespace, which gives the
    // process its rights over it. Linux refuses CLONE_NEWUSER to a process with several threads,
    // so this must run before others are started.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        *why = asIs + QStringLiteral(", nor a user namespace for it (") + errnoText("unshare") + QLatin1Char(')');
        return false;
    }
    // The order matters: without privileges gid_map may be written only after setgroups is denied.
    // A map of "0 1000 1" makes user 1000 outside root inside, for that one id.
    if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", "0 " + uid + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + gid + " 1")) {
        *why = errnoText("cannot map the user into its user namespace");
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<TNetNamespace> TNetNamespace::enter(QString* why)
{
    // Opened before unshareNetwork, since afterwards the thread's own entry in /proc leads to the
    // new namespace.
    const int previous = openOwnNamespace();
    if (previous < 0) {
        *why = errnoText("cannot open this process's network namespace");
        return nullptr;
    }
    if (!unshareNetwork(why)) {
        ::close(previous);
        return nullptr;
    }
    const int fd = openOwnNamespace();
    // Takes both descriptors before fd is checked, so that on the failures below the destructor
    // steps back and closes what is open.
    std::unique_ptr<TNetNamespace> ns(new TNetNamespace(fd, previous));
    if (fd < 0) {
        *why = errnoText("cannot open the new network namespace");
        return nullptr;
    }
    if (!bringUpLoopback(why))
        return nullptr;
    return ns;
}

std::unique_ptr<TNetNamespace> TNetNamespace::make(QString* why)
{
    // The process steps into the new namespace only to keep hold of it and to bring up its lo.
    std::unique_ptr<TNetNamespace> inside = enter(why);
    if (!inside)
        return nullptr;
    // inside closes its own descriptor when it goes; the duplicate keeps the namespace alive for
    // the object returned.
    const int fd = ::dup(inside->m_fd);
    if (fd < 0) {
        *why = errnoText("cannot keep the new network namespace");
        return nullptr;
    }
    // A user who is root only in a user namespace of their own can return only to a network
    // namespace that belongs to it, as after an earlier enter(). From the machine's own namespace,
    // make() fails here for such a user.
    const bool back = inside->m_previous >= 0 && ::setns(inside->m_previous, CLONE_NEWNET) == 0;
    ::close(inside->m_previous);
    // Keeps the destructor of inside from stepping back and closing the descriptor a second time.
    inside->m_previous = -1;
    std::unique_ptr<TNetNamespace> beside(new TNetNamespace(fd, -1));
    if (!back) {
        *why = errnoText("cannot step back out of the new network namespace");
        return nullptr;
    }
    return beside;
}

// Must run on the thread that called enter(), as setns moves only the calling thread. An object
// from make() has no previous namespace and just closes its descriptor.
TNetNamespace::~TNetNamespace()
{
    if (m_previous >= 0) {
        // Inside a user namespace of its own the process may not return; it ends soon anyway.
        [[maybe_unused]] const int back = ::setns(m_previous, CLONE_NEWNET);
        ::close(m_previous);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

void TNetNamespace::placeIn(QProcess& process) const
{
    const int fd = m_fd;
    // Runs in the child between fork and exec, where little more than plain system calls is
    // allowed. A child that cannot step in ends there, so the program never runs in the wrong
    // namespace.
    process.setChildProcessModifier([fd] {
        if (::setns(fd, CLONE_NEWNET) != 0)
            ::_exit(127);
    });
}

// Starting and ending each have their own limit of ToolMs, so a call can take about 20 seconds
// before it gives up.
bool TNetNamespace::run(const QString& program, const QStringList& args, QString* output,
                        const QByteArray& input) const
{
    QProcess process;
    placeIn(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(ToolMs)) {
        if (output)
            *output = program + QStringLiteral(": ") + process.errorString();
        return false;
    }
    process.write(input);
    // The end of input is what lets nft -f - begin; without it nft would wait until the time
    // limit.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(ToolMs);
    if (!finished)
        process.kill();
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (output)
        *output = finished ? said : program + QStringLiteral(" did not end: ") + said;
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// nft applies a script as one transaction: if one line is refused, none of it takes effect.
bool TNetNamespace::nft(const QString& script, QString* output) const
{
    const QString program = toolPath(QStringLiteral("nft"));
    if (program.isEmpty()) {
        if (output)
            *output = QStringLiteral("nft is not installed");
        return false;
    }
    return run(program, {QStringLiteral("-f"), QStringLiteral("-")}, output, script.toUtf8());
}

// Reads the counts from nft's listing: "counter packets 120 bytes 7200" gives 120. If nft is not
// installed the program name is empty, run() fails and the list is empty.
QList<std::int64_t> TNetNamespace::counters(const QString& family, const QString& table, const QString& chain) const
{
    QString listing;
    if (!run(toolPath(QStringLiteral("nft")), {QStringLiteral("list"), QStringLiteral("chain"), family, table, chain},
             &listing))
        return {};
    static const QRegularExpression counter(QStringLiteral("counter packets (\\d+) bytes"));
    QList<std::int64_t> counted;
    for (auto it = counter.globalMatch(listing); it.hasNext();)
        counted.append(it.next().captured(1).toLongLong());
    return counted;
}

bool TNetNamespace::inside(const std::function<void()>& what) const
{
    // Looks up where the thread is now instead of using m_previous, which is -1 after make() and
    // need not be the caller's place. The way back comes after what(), so what() has to return
    // normally.
    const int here = openOwnNamespace();
    if (here < 0)
        return false;
    if (::setns(m_fd, CLONE_NEWNET) != 0) {
        ::close(here);
        return false;
    }
    what();
    const bool back = ::setns(here, CLONE_NEWNET) == 0;
    ::close(here);
    // A thread that cannot step back would run the rest of the test in the wrong place.
    if (!back)
        std::abort();
    return true;
}

QString TNetNamespace::connections() const
{
    QString listing;
    const QString ss = toolPath(QStringLiteral("ss"));
    if (ss.isEmpty())
        return QStringLiteral("(ss is not installed)");
    // The result is not needed: if ss fails, its complaint lands in the listing and is shown
    // instead.
    run(ss, {QStringLiteral("-tni")}, &listing);
    return listing;
}

QString toolPath(const QString& name)
{
    QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    // Searched second, because the PATH of an ordinary user often leaves out the sbin directories.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// Over loopback both ends' packets arrive at this one input hook, so the two rules cut both
// directions. A second call with the same table name adds the rules again.
bool dropPort(const TNetNamespace& ns, std::uint16_t port, QString* why, const QString& table)
{
    return ns.nft(QStringLiteral("table inet %1 {\n"
                                 "  chain in {\n"
                                 "    type filter hook input priority 0; policy accept;\n"
                                 "    tcp sport %2 counter drop\n"
                                 "    tcp dport %2 counter drop\n"
                                 "  }\n"
                                 "}\n")
                      .arg(table)
                      .arg(port),
                  why);
}

// With port 4000 and keep 50001, packets between these two match neither rule and pass; those
// between 4000 and 50002 are dropped.
bool dropPortExcept(const TNetNamespace& ns, std::uint16_t port, std::uint16_t keep, QString* why,
                    const QString& table)
{
    return ns.nft(QStringLiteral("table inet %1 {\n"
                                 "  chain in {\n"
                                 "    type filter hook input priority 0; policy accept;\n"
                                 "    tcp sport %2 tcp dport != %3 counter drop\n"
                                 "    tcp dport %2 tcp sport != %3 counter drop\n"
                                 "  }\n"
                                 "}\n")
                      .arg(table)
                      .arg(port)
                      .arg(keep),
                  why);
}

// The counters go with the table, so read them before this. A table that does not exist makes nft
// fail.
bool liftDrop(const TNetNamespace& ns, QString* why, const QString& table)
{
    return ns.nft(QStringLiteral("delete table inet %1\n").arg(table), why);
}

bool joinByVeth(const TNetNamespace& hostSide, const TNetNamespace& playerSide, QString* why)
{
    const QString ip = toolPath(QStringLiteral("ip"));
    if (ip.isEmpty()) {
        *why = QStringLiteral("ip is not installed");
        return false;
    }
    // ip finds the player's namespace through this process's descriptor of it.
    const QString playerPath =
        QStringLiteral("/proc/%1/fd/%2").arg(QCoreApplication::applicationPid()).arg(playerSide.descriptor());
    const QString host = QString::fromLatin1(HostDevice);
    const QString player = QString::fromLatin1(PlayerDevice);
    const auto step = [&](const TNetNamespace& ns, const QStringList& args) {
        QString said;
        if (ns.run(ip, args, &said))
            return true;
        *why = QStringLiteral("ip %1: %2").arg(args.join(QLatin1Char(' ')), said);
        return false;
    };
    // The first step makes both ends and puts the peer straight into the player's namespace, so
    // the later steps find their devices. The chain stops at the first failure, and *why names
    // that command.
    return step(hostSide, {"link", "add", host, "type", "veth", "peer", "name", player, "netns", playerPath}) &&
           step(hostSide, {"addr", "add", QString::fromLatin1(HostAddress) + "/24", "dev", host}) &&
           step(hostSide, {"link", "set", host, "up"}) &&
           step(playerSide, {"addr", "add", QString::fromLatin1(PlayerAddress) + "/24", "dev", player}) &&
           step(playerSide, {"link", "set", player, "up"});
}

QString lanAddress(int k)
{
    return QStringLiteral("192.0.2.%1").arg(11 + k);
}

bool joinByBridge(const TNetNamespace& bridge, const QList<const TNetNamespace*>& members, QString* why)
{
    const QString ip = toolPath(QStringLiteral("ip"));
    if (ip.isEmpty()) {
        *why = QStringLiteral("ip is not installed");
        return false;
    }
    const auto step = [&](const TNetNamespace& ns, const QStringList& args) {
        QString said;
        if (ns.run(ip, args, &said))
            return true;
        *why = QStringLiteral("ip %1: %2").arg(args.join(QLatin1Char(' ')), said);
        return false;
    };
    const QString lan = QString::fromLatin1(LanDevice);
    if (!step(bridge, {"link", "add", "kbbridge", "type", "bridge"}) || !step(bridge, {"link", "set", "kbbridge", "up"}))
        return false;
    // The bridge ends share one namespace and need a number in their names; the member ends can
    // all be called LanDevice, each being in a namespace of its own.
    for (int k = 0; k < members.size(); ++k) {
        const QString port = QStringLiteral("kbport%1").arg(k);
        // The process is named by its id because /proc/self would mean ip itself when ip opens the
        // path.
        const QString memberPath =
            QStringLiteral("/proc/%1/fd/%2").arg(QCoreApplication::applicationPid()).arg(members[k]->descriptor());
        if (!step(bridge, {"link", "add", port, "type", "veth", "peer", "name", lan, "netns", memberPath}) ||
            !step(bridge, {"link", "set", port, "master", "kbbridge"}) || !step(bridge, {"link", "set", port, "up"}) ||
            !step(*members[k], {"addr", "add", lanAddress(k) + "/24", "dev", lan}) ||
            !step(*members[k], {"link", "set", lan, "up"}))
            return false;
    }
    return true;
}

bool makeLossy(const TNetNamespace& hostSide, const TNetNamespace& playerSide, int percent, QString* why)
{
    const auto lossyIn = [&](const TNetNamespace& ns, const char* device) {
        // The first rule counts without a verdict, so a packet goes on to the second. There numgen
        // gives 0 to 99, and with percent 15 the values 0 to 14 drop it. Matching the device
        // leaves loopback traffic alone.
        return ns.nft(QStringLiteral("table inet lossy {\n"
                                     "  chain in {\n"
                                     "    type filter hook input priority 0; policy accept;\n"
                                     "    iifname \"%1\" counter\n"
                                     "    iifname \"%1\" numgen random mod 100 < %2 counter drop\n"
                                     "  }\n"
                                     "}\n")
                          .arg(QString::fromLatin1(device))
                          .arg(percent),
                      why);
    };
    return lossyIn(playerSide, PlayerDevice) && lossyIn(hostSide, HostDevice);
}

} // namespace krachberg::netfault

namespace krachberg::netfault {

bool makeLanTcp(const TNetNamespace& hostSide, const TNetNamespace& playerSide, int rtoMinMs, int rtoMaxMs,
                QString* why)
{
    const QString ip = toolPath(QStringLiteral("ip"));
    const QString sysctl = toolPath(QStringLiteral("sysctl"));
    if (ip.isEmpty() || sysctl.isEmpty()) {
        *why = QStringLiteral("ip or sysctl is not installed");
        return false;
    }
    const auto tune = [&](const TNetNamespace& ns, const char* address, const char* device) {
        QString said;
        // rto_min is a property of a route, so this takes the place of the one the kernel made
        // when the device came up with its address. src keeps that address as the sender's.
        const QStringList route{"route", "replace", "192.0.2.0/24", "dev", QString::fromLatin1(device), "src",
                                QString::fromLatin1(address), "rto_min", QStringLiteral("%1ms").arg(rtoMinMs)};
        if (!ns.run(ip, route, &said)) {
            *why = QStringLiteral("ip %1: %2").arg(route.join(QLatin1Char(' ')), said);
            return false;
        }
        // -e: a kernel without tcp_rto_max_ms keeps its own upper bound.
        if (!ns.run(sysctl, {"-e", "-w", "net.ipv4.tcp_thin_linear_timeouts=1",
                             QStringLiteral("net.ipv4.tcp_rto_max_ms=%1").arg(rtoMaxMs)},
                    &said)) {
            *why = QStringLiteral("sysctl: ") + said;
            return false;
        }
        return true;
    };
    // Each end times its own retransmissions, so both need the settings.
    return tune(hostSide, HostAddress, HostDevice) && tune(playerSide, PlayerAddress, PlayerDevice);
}

} // namespace krachberg::netfault
