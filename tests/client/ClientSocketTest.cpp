/*
 * Runs TClientSocket against a real QTcpServer on the loopback interface: bytes both ways, sending
 * while unconnected, closing, keep-alive options, the news of an ended or failed connection, and
 * the address forms that can be connected to. The fixture starts the server and points the socket
 * at it, but a test calls connectToServer itself to get the host's end. Signals and error reports
 * come through the event loop, so the tests wait for them before they compare, and m_errors holds
 * what was reported so far.
 */
#include "toolkit/ClientSocket.h"

#include "tests/support/Localhost.h"
#include "tests/support/PlayerWindowFixture.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/KeepAlive.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace krachberg::test {
namespace {

class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port. It is known only once the server listens, so
        // this comes before setPort.
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_socket.setAddress(QStringLiteral("127.0.0.1"));
        m_socket.setPort(m_server.serverPort());
    }

    // Opens the socket and waits until both ends know of the connection, as either may learn of it
    // first. The result is null on a time-out, so callers check it before use. The server stays
    // the parent of the returned socket and deletes it at the latest with itself.
    QTcpSocket* connectToServer()
    {
        m_socket.open();
        if (!waitUntil([this] { return m_server.hasPendingConnections() && m_socket.isConnected(); }))
            return nullptr;
        return m_server.nextPendingConnection();
    }

    QTcpServer m_server;
    TClientSocket m_socket;
    TReportedErrors m_errors;
};

TEST_F(ClientSocketTest, MovesBytesUnchangedBothWays)
{
    QTcpSocket* host = connectToServer();
    ASSERT_NE(host, nullptr);
    // The client's QTcpSocket is found as a child of TClientSocket. Its local port matching the
    // host's peer port shows that the two are ends of one connection.
    EXPECT_EQ(host->peerPort(), m_socket.findChild<QTcpSocket*>()->localPort());
    EXPECT_EQ(m_socket.findChild<QTcpSocket*>()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

    QSignalSpy reads(&m_socket, &TClientSocket::read);
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 4 bytes of "005:", 3 raw bytes and 5 of " tail" make 12.
    const QByteArray state("005:\0\x01\xff tail", 12);
    host->write(state);
    host->flush();
    ASSERT_TRUE(waitUntil([&] { return reads.count() == 1; }));
    EXPECT_EQ(reads.takeFirst().at(0).toByteArray(), state);

    m_socket.send(QByteArray("001-050:Anna: \xe4", 15));
    ASSERT_TRUE(waitUntil([&] { return host->bytesAvailable() >= 15; }));
    EXPECT_EQ(host->readAll(), QByteArray("001-050:Anna: \xe4", 15));
    EXPECT_EQ(m_errors, QStringList());
}

TEST_F(ClientSocketTest, SendingWithoutAConnectionDoesNothingAndSaysNothing)
{
    // Were this line kept for later, its 19 bytes would arrive ahead of the 16 sent after
    // connecting, and the comparison below would fail.
    m_socket.send("001-050:Anna: hallo");
    QTcpSocket* host = connectToServer();
    ASSERT_NE(host, nullptr);
    // What is sent once connected arrives alone.
    m_socket.send("001-050:Anna: da");
    ASSERT_TRUE(waitUntil([&] { return host->bytesAvailable() >= 16; }));
    EXPECT_EQ(host->readAll(), QByteArray("001-050:Anna: da"));

    QSignalSpy gone(&m_socket, &TClientSocket::disconnected);
    host->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return gone.count() == 1; }));
    m_socket.send("001-999:Bye");
    // Reports are queued in order: one made after the send shows that the send made none.
    reportError(QStringLiteral("after the send"));
    ASSERT_TRUE(waitUntil([&] { return !m_errors.isEmpty(); }));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("after the send")}) << "the host closing is no error";
}

TEST_F(ClientSocketTest, ClosingHandsOverWhatWasSentFirst)
{
    QTcpSocket* host = connectToServer();
    ASSERT_NE(host, nullptr);
    m_socket.send("001-999:Bye");
    // Closes before the event loop has run since the send, so the line may still be waiting in a
    // buffer. The socket counts as unconnected at once, yet the 11 bytes must still reach the
    // host.
    m_socket.close();
    EXPECT_FALSE(m_socket.isConnected());
    // An ended connection stops the wait too, so a lost line fails in the comparison below and not
    // by a time-out.
    ASSERT_TRUE(waitUntil([&] { return host->state() == QAbstractSocket::UnconnectedState || host->bytesAvailable() >= 11; }));
    EXPECT_EQ(host->readAll(), QByteArray("001-999:Bye"));
}

// Asks the system directly, since Qt's own socketOption does not offer these TCP options. A failed
// call gives -1, which shows up as a mismatch in the caller.
int socketOption(QTcpSocket* socket, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), level, name, &value, &size) != 0)
        return -1;
    return value;
}

// A host that vanished must be found within 30 seconds, idle or with data it never
// acknowledges.
TEST_F(ClientSocketTest, WatchesTheConnectionWithKeepAlive)
{
    QTcpSocket* host = connectToServer();
    ASSERT_NE(host, nullptr);
    QTcpSocket* own = m_socket.findChild<QTcpSocket*>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(socketOption(own, SOL_SOCKET, SO_KEEPALIVE), 1);
    // These three cover the idle case: after the idle time a probe goes out at each interval, and
    // the connection is given up after the set number of unanswered ones.
    EXPECT_EQ(socketOption(own, IPPROTO_TCP, TCP_KEEPIDLE), KeepAliveIdleS);
    EXPECT_EQ(socketOption(own, IPPROTO_TCP, TCP_KEEPINTVL), KeepAliveIntervalS);
    EXPECT_EQ(socketOption(own, IPPROTO_TCP, TCP_KEEPCNT), KeepAliveProbes);
    // Keep-alive probes are not sent while data is unacknowledged, so that case needs this limit
    // of its own. It is in milliseconds, the keep-alive times in seconds.
    EXPECT_EQ(socketOption(own, IPPROTO_TCP, TCP_USER_TIMEOUT), UserTimeoutMs);
    // A lossy link keeps its first retransmissions at a steady pace.
    EXPECT_EQ(socketOption(own, IPPROTO_TCP, TCP_THIN_LINEAR_TIMEOUTS), 1);
}

// Whether the host closes its end or the connection is torn down with a reset, the player
// learns once that it is gone; a reset is no error either.
TEST_F(ClientSocketTest, TellsOnceThatTheConnectionEnded)
{
    // Both rounds use the same m_socket, so the second also shows that it can be opened again
    // after its connection ended.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        QTcpSocket* host = connectToServer();
        ASSERT_NE(host, nullptr);
        QSignalSpy gone(&m_socket, &TClientSocket::disconnected);
        if (reset) {
            const linger abortive{1, 0};
            ASSERT_EQ(::setsockopt(static_cast<int>(host->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                                   sizeof abortive),
                      0);
        }
        // With a zero linger time, closing sends a reset in place of the orderly end.
        host->abort();
        ASSERT_TRUE(gone.wait(5000));
        // Lets events that are still queued run, so that a second signal would be counted before
        // the check for exactly one.
        ASSERT_TRUE(waitForQueuedEvents());
        EXPECT_EQ(gone.size(), 1);
        EXPECT_FALSE(m_socket.isConnected());
        EXPECT_EQ(m_errors, QStringList());
        m_errors.clear();
    }
}

TEST_F(ClientSocketTest, ReportsWhyAConnectionCannotBeMadeAndTellsItOnce)
{
    struct TCase {
        const char* address;
        bool closeServer;
        const char* error;
        TConnectFailure failure;
        const char* target;
    };
    const QByteArray port = QByteArray::number(m_server.serverPort());
    // The refused connection comes last: it closes the server that the others must not reach.
    for (const TCase& c :
         {TCase{"", false, "No address specified", TConnectFailure::NoAddress, ""},
          TCase{"[::1", false, "Asynchronous socket error 10049", TConnectFailure::BadAddress, "[::1"},
          TCase{"127.0.0.1:0", false, "Asynchronous socket error 10049", TConnectFailure::BadAddress, "127.0.0.1:0"},
          TCase{"127.0.0.1:http", false, "Asynchronous socket error 10049", TConnectFailure::BadAddress, "127.0.0.1:http"},
          TCase{"127.0.0.1", true, "Asynchronous socket error 10061", TConnectFailure::Refused, "127.0.0.1:"}}) {
        SCOPED_TRACE(c.address);
        TClientSocket s;
        s.setAddress(QString::fromLatin1(c.address));
        s.setPort(m_server.serverPort());
        if (c.closeServer)
            m_server.close();
        QSignalSpy failed(&s, &TClientSocket::connectFailed);
        s.open();
        // No event loop has run since open(), so a report or signal made inside it would show
        // here, even for an empty address, where the failure needs no network.
        EXPECT_EQ(m_errors, QStringList()) << "reported only after the handler";
        EXPECT_EQ(failed.count(), 0) << "told only after the handler";
        // Waits for both the report and the signal, so the test does not depend on which comes
        // first.
        ASSERT_TRUE(waitUntil([&] { return !m_errors.isEmpty() && failed.count() == 1; }));
        EXPECT_EQ(m_errors, QStringList{QString::fromLatin1(c.error)});
        EXPECT_EQ(failed.takeFirst().at(0).value<TConnectFailure>(), c.failure);
        const QString target = QString::fromLatin1(c.target) + (c.closeServer ? QString::fromLatin1(port) : QString());
        EXPECT_EQ(s.target(), target);
        EXPECT_FALSE(s.isConnected());
        m_errors.clear();
    }
}

// "localhost" is looked up, a port in the text wins over the socket's own, and an IPv6
// address comes bare or in brackets.
TEST_F(ClientSocketTest, ConnectsByNameByIPv6AndWithAPortInTheText)
{
    QTcpServer v6;
    ASSERT_TRUE(v6.listen(QHostAddress::LocalHostIPv6, 0)) << "no IPv6 on loopback here";
    struct TCase {
        QString address;
        QTcpServer* server;
        bool portInText;
    };
    const QString port4 = QString::number(m_server.serverPort());
    const QString port6 = QString::number(v6.serverPort());
    // The bare "::1" checks that its last colon is not read as the start of a port; the blanks
    // around "localhost" check that they are ignored.
    for (const TCase& c : {TCase{QStringLiteral("localhost"), &m_server, false},
                           TCase{QStringLiteral("127.0.0.1:") + port4, &m_server, true},
                           TCase{QStringLiteral(" localhost:") + port4 + QStringLiteral(" "), &m_server, true},
                           TCase{QStringLiteral("::1"), &v6, false}, TCase{QStringLiteral("[::1]"), &v6, false},
                           TCase{QStringLiteral("[::1]:") + port6, &v6, true}}) {
        SCOPED_TRACE(c.address.toStdString());
        if (!mayJoinBy(c.address))
            continue;
        TClientSocket s;
        s.setAddress(c.address);
        // Where the text names a port, the socket's own does not count.
        s.setPort(c.portInText ? 1 : c.server->serverPort());
        s.open();
        ASSERT_TRUE(waitUntil([&] { return c.server->hasPendingConnections() && s.isConnected(); }));
        // Takes the connection off the server's queue; left there, it would satisfy the next
        // round's wait too early.
        delete c.server->nextPendingConnection();
        EXPECT_EQ(m_errors, QStringList());
    }
}

} // namespace
} // namespace krachberg::test
