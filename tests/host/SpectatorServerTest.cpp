// The spectators' port over real TCP: the adapter's own work, the send cap and the
// handshake bound, with the stream fed as the host feeds it.
#include "host/Spectators.h"
#include "protocol/Messages.h"
#include "protocol/Recording.h"
#include "protocol/RecordingStream.h"
#include "tests/support/Wait.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace krachberg;

namespace {

QByteArray stateNumber(std::int32_t k)
{
    QByteArray state = QByteArray::number(k).rightJustified(StateMessageLength - 4, '.');
    return hostMessage(THostCode::NextMove, state);
}

// A spectator that reads nothing, with the smallest receive buffer the system gives, so that
// the host's side fills up soon.
class TDeafSpectator {
public:
    explicit TDeafSpectator(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 1024;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~TDeafSpectator() { ::close(m_fd); }
    TDeafSpectator(const TDeafSpectator&) = delete;
    TDeafSpectator& operator=(const TDeafSpectator&) = delete;

    bool connected() const { return m_connected; }
    // Reads what is there without waiting; true once the host has closed the connection.
    bool closedByHost()
    {
        char buffer[65536];
        for (int k = 0; k < 1000; ++k) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno == ECONNRESET))
                return true;
            if (got < 0)
                return false;
        }
        return false;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

struct TReader {
    QTcpSocket socket;
    TRecordingStream stream;
    std::vector<TRecordedMessage> messages;

    explicit TReader(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] {
            for (TRecordedMessage& m : stream.feed(socket.readAll()))
                messages.push_back(std::move(m));
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
};

} // namespace

// A spectator that takes nothing is closed once its queue passes the cap; one that reads gets
// every message, in order, and the host never waits for either.
TEST(SpectatorServer, ASpectatorThatNeverReadsIsClosedByItsCapAndTheOthersGetEverything)
{
    TSpectatorLimits limits;
    limits.sendCapBytes = 16 * 1024;
    TSpectatorServer server(limits);
    QStringList log;
    server.setLog([&log](const QString& line) { log << line; });
    std::vector<std::int32_t> counts;
    server.setCountChanged([&counts](std::int32_t n) { counts.push_back(n); });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    TReader reader(server.port());
    TDeafSpectator deaf(server.port());
    ASSERT_TRUE(deaf.connected());
    ASSERT_TRUE(waitUntil([&] { return server.count() == 2 && reader.stream.hasHeader(); }));

    server.gameStarted(0);
    // Enough to fill any loopback buffers many times over; the loop stops once the deaf one
    // is gone.
    constexpr std::int32_t Most = 200000;
    std::int32_t sent = 0;
    QElapsedTimer slowest;
    qint64 slowestNs = 0;
    for (; sent < Most && server.count() == 2; ++sent) {
        slowest.start();
        server.sentToAll(sent, stateNumber(sent));
        slowestNs = std::max(slowestNs, slowest.nsecsElapsed());
        // The host's event loop runs between its messages, as between the players' moves.
        if (sent % 4 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_EQ(server.count(), 1) << "the deaf spectator is closed within " << Most << " messages";
    for (std::int32_t k = sent; k < sent + 10; ++k)
        server.sentToAll(k, stateNumber(k));
    sent += 10;
    ASSERT_TRUE(waitUntil([&] { return reader.messages.size() == static_cast<std::size_t>(sent); }, 30000))
        << reader.messages.size() << " of " << sent;
    for (std::int32_t k = 0; k < sent; ++k)
        ASSERT_EQ(reader.messages[static_cast<std::size_t>(k)].message, stateNumber(k)) << k;
    EXPECT_TRUE(reader.stream.error().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return deaf.closedByHost(); }));
    EXPECT_FALSE(log.filter(QStringLiteral("too slow, over its send cap")).isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2, 1}));
    // Writing never waits for a spectator: a copy is a copy into a queue.
    EXPECT_LT(slowestNs, 1'000'000'000);
}

// The host reads a spectator's greeting and no more: past SpectatorHandshakeBytes the
// connection is closed; a short greeting changes nothing.
TEST(SpectatorServer, ASpectatorThatSendsMoreThanAGreetingIsClosed)
{
    TSpectatorServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    TReader polite(server.port());
    TReader chatty(server.port());
    ASSERT_TRUE(waitUntil([&] { return polite.stream.hasHeader() && chatty.stream.hasHeader(); }));
    polite.socket.write(QByteArray(16, 'h'));
    chatty.socket.write(QByteArray(SpectatorHandshakeBytes + 1, 'x'));
    ASSERT_TRUE(waitUntil([&] { return chatty.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server.count(), 1);
    server.sentToAll(5, stateNumber(1));
    ASSERT_TRUE(waitUntil([&] { return polite.messages.size() == 1; }));
    EXPECT_EQ(polite.messages.back().message, stateNumber(1));
}
