// bench_coordinator [PROGRAM]: starts `krachberg --coordinator` (PROGRAM, by default the
// krachberg beside the build's bench/ folder) on a free loopback port and plays against it
// with plain blocking sockets: Hosts registered hosts from many loopback addresses (the
// coordinator takes MaxHostsPerAddress from each), a heartbeat from every one of them, then
// Games relay pairs, then a ping-pong of game-sized messages over each pair and over a direct
// loopback connection. It prints the coordinator's resident memory and processor time after
// each step and the relay's added delay per message.
#include "protocol/Coordination.h"
#include "protocol/Discovery.h"

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace krachberg;

namespace {

constexpr int Hosts = 10000;
constexpr int Games = 1000;
// A state message of the game: "100:" and the state string.
constexpr int MessageBytes = 251;
constexpr int RoundsPerGame = 20;
// Hosts per source address: below the coordinator's limit per address.
constexpr int HostsPerAddress = 50;
// Lookups per source address: within the lookup burst.
constexpr int LookupsPerAddress = 10;

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "bench_coordinator: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void raiseDescriptorLimit()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        die("getrlimit");
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < static_cast<rlim_t>(Hosts + 3 * Games + 100)) {
        std::fprintf(stderr, "bench_coordinator: needs %d descriptors, the system allows %llu\n",
                     Hosts + 3 * Games + 100, static_cast<unsigned long long>(limit.rlim_cur));
        std::exit(1);
    }
}

// 127.B.C.D, counting from 127.1.0.1.
in_addr_t loopbackAddress(int k, int block)
{
    return htonl((127u << 24) | (static_cast<unsigned>(block) << 16) | (static_cast<unsigned>(k / 250) << 8) |
                 static_cast<unsigned>(1 + k % 250));
}

int connectFrom(in_addr_t from, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        die("socket");
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = from;
    if (from != 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        die("bind");
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        die("connect");
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            die("write");
        done += n;
    }
}

void readExactly(int fd, char* into, int bytes)
{
    int done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(fd, into + done, static_cast<size_t>(bytes - done));
        if (n <= 0)
            die("read");
        done += static_cast<int>(n);
    }
}

// One line, read byte by byte so that nothing after it is taken.
QByteArray readLine(int fd)
{
    QByteArray line;
    char c = 0;
    while (true) {
        if (::read(fd, &c, 1) != 1)
            die("read line");
        if (c == '\n')
            return line;
        line.append(c);
    }
}

template <typename T>
T expect(int fd, const char* what)
{
    for (;;) {
        const QByteArray line = readLine(fd);
        const std::optional<TFromCoordinator> message = parseFromCoordinator(line);
        if (message && std::holds_alternative<T>(*message))
            return std::get<T>(*message);
        // A host hears REACH at its own time; anything else is a failure.
        if (message && std::holds_alternative<TReachability>(*message))
            continue;
        std::fprintf(stderr, "bench_coordinator: expected %s, got \"%s\"\n", what, line.constData());
        std::exit(1);
    }
}

struct TUsage {
    long rssKiB = 0;
    double cpuS = 0;
};

TUsage usageOf(pid_t pid)
{
    TUsage usage;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            usage.rssKiB = std::strtol(line.c_str() + 6, nullptr, 10);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0;
    unsigned long stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14)
            utime = std::stoul(field);
        if (k == 15)
            stime = std::stoul(field);
    }
    usage.cpuS = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return usage;
}

void report(const char* step, pid_t pid, const TUsage& before)
{
    const TUsage now = usageOf(pid);
    std::printf("%-34s RSS %7.1f MB   CPU %6.2f s for the step\n", step, static_cast<double>(now.rssKiB) / 1024.0,
                now.cpuS - before.cpuS);
    std::fflush(stdout);
}

// Microseconds per message one way: a ping-pong of MessageBytes between a and b, rounds times.
double pingPong(int a, int b, int rounds)
{
    const QByteArray message(MessageBytes, 'x');
    char buffer[MessageBytes];
    const auto start = Clock::now();
    for (int k = 0; k < rounds; ++k) {
        sendAll(a, message);
        readExactly(b, buffer, MessageBytes);
        sendAll(b, message);
        readExactly(a, buffer, MessageBytes);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / (2.0 * rounds);
}

} // namespace

// Starts the coordinator with its stdout on a pipe and reads its port from its first line.
pid_t startCoordinator(const std::string& program, std::uint16_t* port)
{
    int out[2];
    if (::pipe(out) != 0)
        die("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        die("fork");
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(program.c_str(), program.c_str(), "--coordinator", "--port", "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const QByteArray line = readLine(out[0]);
    const QByteArray prefix = "coordinator listening on TCP port ";
    if (!line.startsWith(prefix)) {
        std::fprintf(stderr, "bench_coordinator: %s said \"%s\"\n", program.c_str(), line.constData());
        std::exit(1);
    }
    *port = static_cast<std::uint16_t>(line.mid(prefix.size()).toUInt());
    return pid;
}

int main(int argc, char** argv)
{
    raiseDescriptorLimit();
    ::signal(SIGPIPE, SIG_IGN);
    std::string program = argc > 1 ? argv[1] : std::string(argv[0]);
    if (argc <= 1)
        program = program.substr(0, program.rfind('/')) + "/../../krachberg";
    std::uint16_t port = 0;
    const pid_t coordinator = startCoordinator(program, &port);
    std::printf("coordinator pid %d on port %u\n", static_cast<int>(coordinator), port);
    report("started", coordinator, {});

    // Registrations: each host from its share of 127.1.0.0/16, with a name as long as a
    // LAN search allows.
    TUsage before = usageOf(coordinator);
    std::vector<int> hosts(Hosts);
    std::vector<TCodeGiven> codes(Hosts);
    const QString name = QString(MaxAnnouncedNameBytes, QLatin1Char('n'));
    auto start = Clock::now();
    for (int k = 0; k < Hosts; ++k) {
        hosts[k] = connectFrom(loopbackAddress(k / HostsPerAddress, 1), port);
        sendAll(hosts[k], coordinationLine(THostRegistration{
                              static_cast<std::uint16_t>(10000 + k % 50000), k % 2 == 0, std::nullopt,
                              TListedGameInfo{TGameMode::TakeTurns, 1, 9, false, name}}));
        codes[k] = expect<TCodeGiven>(hosts[k], "CODE");
    }
    const double registerS = std::chrono::duration<double>(Clock::now() - start).count();
    report("10,000 hosts registered", coordinator, before);
    std::printf("  %.0f registrations a second\n", Hosts / registerS);

    before = usageOf(coordinator);
    for (int k = 0; k < Hosts; ++k)
        sendAll(hosts[k], coordinationLine(THeartbeat{2, 8, true}));
    // A list asked after the heartbeats shows them handled.
    const int lister = connectFrom(loopbackAddress(0, 3), port);
    sendAll(lister, coordinationLine(TListRequest{}));
    int listed = 0;
    while (true) {
        const std::optional<TFromCoordinator> m = parseFromCoordinator(readLine(lister));
        if (!m || !std::holds_alternative<TListedGame>(*m))
            break;
        ++listed;
    }
    ::close(lister);
    report("a heartbeat from each, one list", coordinator, before);
    std::printf("  %d public games listed\n", listed);

    // Relay pairs: a lookup for a ticket, the host's relay request, both sides at the relay.
    before = usageOf(coordinator);
    struct TPair {
        int player = -1;
        int host = -1;
    };
    std::vector<TPair> pairs(Games);
    start = Clock::now();
    for (int k = 0; k < Games; ++k) {
        const in_addr_t from = loopbackAddress(k / LookupsPerAddress, 2);
        const int lookup = connectFrom(from, port);
        sendAll(lookup, coordinationLine(TJoinRequest{codes[k].code, true}));
        const TTicketAnswer ticket = expect<TTicketAnswer>(lookup, "TICKET");
        ::close(lookup);
        const TRelayRequest request = expect<TRelayRequest>(hosts[k], "RELAY");
        pairs[k].player = connectFrom(from, port);
        sendAll(pairs[k].player, coordinationLine(TRelayHello{ticket.ticket}));
        pairs[k].host = connectFrom(loopbackAddress(k / HostsPerAddress, 1), port);
        sendAll(pairs[k].host, coordinationLine(TRelayHello{request.ticket}));
        expect<TPaired>(pairs[k].player, "PAIRED");
        expect<TPaired>(pairs[k].host, "PAIRED");
    }
    const double pairS = std::chrono::duration<double>(Clock::now() - start).count();
    report("1,000 relay pairs", coordinator, before);
    std::printf("  %.0f pairs a second\n", Games / pairS);

    // The delay: the same ping-pong over a direct loopback connection and over each pair.
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof any;
    if (::bind(listening, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || ::listen(listening, 4) != 0 ||
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&any), &size) != 0)
        die("direct listen");
    const int directA = connectFrom(0, ntohs(any.sin_port));
    const int directB = ::accept(listening, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(directB, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    before = usageOf(coordinator);
    double direct = 0;
    double relayed = 0;
    for (int k = 0; k < Games; ++k) {
        direct += pingPong(directA, directB, RoundsPerGame);
        relayed += pingPong(pairs[k].player, pairs[k].host, RoundsPerGame);
    }
    direct /= Games;
    relayed /= Games;
    report("20 round trips on every pair", coordinator, before);
    std::printf("  per message: direct %.1f us, relayed %.1f us, the relay adds %.1f us\n", direct, relayed,
                relayed - direct);

    ::kill(coordinator, SIGTERM);
    ::waitpid(coordinator, nullptr, 0);
    return 0;
}
