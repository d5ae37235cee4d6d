#include "tests/netfault/NetFaultTest.h"

#include "protocol/Discovery.h"
#include "tests/support/Program.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace krachberg::netfault {
namespace {

using test::TProgram;

constexpr int ListTimeoutS = 2;
// A flood lasts at most this long, whatever the test does meanwhile.
constexpr int FloodMaxMs = 15000;
// Threads that flood the lister with answers: enough to outrun a reader that reads until its
// socket is empty, and one core left to the lister and the test.
int floodThreads()
{
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 5u)) - 1;
}

std::function<void(QProcess&)> inside(const TNetNamespace& ns)
{
    return [&ns](QProcess& process) { ns.placeIn(process); };
}

sockaddr_in ipv4(const QString& address, std::uint16_t port)
{
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr);
    return where;
}

// Threads that send datagrams to a target again and again, in turn, as fast as they go or
// (one thread) at a pace, until they are stopped or FloodMaxMs are over. The flood owns the
// sockets it is given, one for each thread.
class TFlood {
public:
    TFlood(std::vector<int> fds, std::vector<QByteArray> datagrams, sockaddr_in target, int perSecond)
        : m_fds(std::move(fds)), m_datagrams(std::move(datagrams)), m_target(target)
    {
        for (const int fd : m_fds)
            m_threads.emplace_back([this, fd, perSecond] { run(fd, perSecond); });
    }
    ~TFlood()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
        for (const int fd : m_fds)
            ::close(fd);
    }
    std::int64_t sent() const { return m_sent; }

private:
    void run(int fd, int perSecond)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::milliseconds(FloodMaxMs);
        std::int64_t mine = 0;
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            const QByteArray& datagram = m_datagrams[static_cast<std::size_t>(mine) % m_datagrams.size()];
            if (::sendto(fd, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                         reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target) > 0) {
                ++mine;
                ++m_sent;
            }
            if (perSecond > 0)
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * mine / perSecond));
        }
    }

    std::vector<int> m_fds;
    std::vector<QByteArray> m_datagrams;
    sockaddr_in m_target;
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_sent{0};
    std::vector<std::thread> m_threads;
};

// One machine that hosts (member 0), one where `krachberg --list` runs (1), and this test
// process (2), the stranger on the LAN.
class LanFlood : public testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (toolPath(QStringLiteral("ip")).isEmpty())
            GTEST_SKIP() << "ip is not installed (tools/setup installs iproute2)";
        m_bridge = TNetNamespace::make(&why);
        if (m_bridge)
            m_host = TNetNamespace::make(&why);
        if (m_host)
            m_lister = TNetNamespace::make(&why);
        if (m_lister)
            m_self = TNetNamespace::enter(&why);
        if (!m_self)
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(joinByBridge(*m_bridge, {m_host.get(), m_lister.get(), m_self.get()}, &why)) << why.toStdString();
        m_hostProgram = std::make_unique<TProgram>(QStringList{"--server", "--port", "5000", "--name", "Eins"}, inside(*m_host));
        ASSERT_FALSE(m_hostProgram->waitForLine(QStringLiteral("^answering searches on UDP port 28780")).isEmpty())
            << m_hostProgram->lines().join('\n').toStdString();
    }

    void TearDown() override
    {
        m_hostProgram.reset();
        m_self.reset();
    }

    std::unique_ptr<TProgram> startList()
    {
        return std::make_unique<TProgram>(QStringList{"--list", "--timeout", QString::number(ListTimeoutS)}, inside(*m_lister));
    }

    std::unique_ptr<TNetNamespace> m_bridge;
    std::unique_ptr<TNetNamespace> m_host;
    std::unique_ptr<TNetNamespace> m_lister;
    std::unique_ptr<TNetNamespace> m_self;
    std::unique_ptr<TProgram> m_hostProgram;
};

// Queries forged in the lister's address, from a port of the forger's choice (the lister's
// own is one the system picked), at many times the rate a host answers one sender: the host
// still answers the lister.
TEST_F(LanFlood, AForgedQueryFloodInTheListersNameDoesNotHideTheGame)
{
    // A socket that sends from an address that is not its own, as a forger on the LAN does.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int on = 1;
    sockaddr_in forged = ipv4(lanAddress(1), 40000);
    if (::setsockopt(fd, SOL_IP, IP_TRANSPARENT, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&forged), sizeof forged) != 0) {
        const int error = errno;
        ::close(fd);
        GTEST_SKIP() << "cannot send from a forged address: " << std::strerror(error);
    }
    TFlood flood({fd}, {discoveryQuery()}, ipv4(lanAddress(0), DiscoveryPort), 200);
    ASSERT_TRUE(waitUntil([&] { return flood.sent() >= 100; }, 3000)) << "the flood does not run";

    const std::unique_ptr<TProgram> lister = startList();
    ASSERT_TRUE(lister->waitFinished((ListTimeoutS + 5) * 1000));
    EXPECT_GE(flood.sent(), 200 * ListTimeoutS);
    ASSERT_EQ(lister->lines().size(), 1) << lister->lines().join('\n').toStdString();
    EXPECT_TRUE(lister->lines().front().startsWith(lanAddress(0) + QStringLiteral("\t5000\t")))
        << lister->lines().front().toStdString();
}

// A stranger that hears the lister's query floods its port with answers as fast as it can
// send: the lister reads a bounded number of them each turn of its event loop and ends on
// time.
TEST_F(LanFlood, ListEndsWithinItsTimeoutUnderAnAnswerFlood)
{
    const int ear = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(ear, 0);
    const int on = 1;
    ::setsockopt(ear, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any = ipv4(QStringLiteral("0.0.0.0"), DiscoveryPort);
    ASSERT_EQ(::bind(ear, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0) << std::strerror(errno);

    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<TProgram> lister = startList();
    // The lister's first query tells its address and port.
    pollfd wait = {ear, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 3000), 1) << "no query heard";
    char query[DiscoveryQuerySize];
    sockaddr_in asker = {};
    socklen_t askerSize = sizeof asker;
    ASSERT_GT(::recvfrom(ear, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&asker), &askerSize), 0);
    ::close(ear);

    // Answers of ever other games, so that each one is news to the lister, from several
    // threads: faster than a reader that reads until the socket is empty can take them.
    std::vector<QByteArray> answers;
    for (std::uint32_t k = 1; k <= 1000; ++k) {
        TGameAnnouncement forged;
        forged.port = static_cast<std::uint16_t>(5000 + k);
        forged.name = QStringLiteral("Flut");
        forged.hostId = k;
        answers.push_back(discoveryAnswer(forged));
    }
    std::vector<int> fds;
    for (int k = 0; k < floodThreads(); ++k) {
        fds.push_back(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        ASSERT_GE(fds.back(), 0);
    }
    std::int64_t sent = 0;
    {
        TFlood flood(fds, answers, asker, 0);
        EXPECT_TRUE(lister->waitFinished((ListTimeoutS + 10) * 1000));
        sent = flood.sent();
    }
    const qint64 ms = clock.elapsed();
    reportDuration("list_ms", ms);
    std::printf("answers sent: %lld\n", static_cast<long long>(sent));
    EXPECT_EQ(lister->process().exitCode(), 0);
    EXPECT_LE(ms, (ListTimeoutS + 1) * 1000) << sent << " answers sent";
    EXPECT_GE(sent, 10000) << "the flood was too slow to tell";
}

} // namespace
} // namespace krachberg::netfault
