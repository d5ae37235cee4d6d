#include "toolkit/ClientSocket.h"

#include "tests/client/PlayerWindowFixture.h"
#include "toolkit/ErrorReport.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        socket.setAddress(QStringLiteral("127.0.0.1"));
        socket.setPort(server.serverPort());
    }

    QTcpSocket* connectToServer()
    {
        socket.Open();
        if (!waitUntil([this] { return server.hasPendingConnections() && socket.isConnected(); }))
            return nullptr;
        return server.nextPendingConnection();
    }

    QTcpServer server;
    TClientSocket socket;
    TReportedErrors errors;
};

TEST_F(ClientSocketTest, MovesBytesUnchangedBothWays)
{
    QTcpSocket* host = connectToServer();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->peerPort(), socket.findChild<QTcpSocket*>()->localPort());
    EXPECT_EQ(socket.findChild<QTcpSocket*>()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

    QSignalSpy reads(&socket, &TClientSocket::read);
    const QByteArray state("005:\0\x01\xff tail", 12);
    host->write(state);
    host->flush();
    ASSERT_TRUE(waitUntil([&] { return reads.count() == 1; }));
    EXPECT_EQ(reads.takeFirst().at(0).toByteArray(), state);

    socket.Send(QByteArray("001-050:Anna: \xe4", 15));
    ASSERT_TRUE(waitUntil([&] { return host->bytesAvailable() >= 15; }));
    EXPECT_EQ(host->readAll(), QByteArray("001-050:Anna: \xe4", 15));
    EXPECT_EQ(errors, QStringList());
}

TEST_F(ClientSocketTest, SendingWithoutAConnectionDoesNothingAndSaysNothing)
{
    socket.Send("001-050:Anna: hallo");
    QTcpSocket* host = connectToServer();
    ASSERT_NE(host, nullptr);
    // What is sent once connected arrives alone.
    socket.Send("001-050:Anna: da");
    ASSERT_TRUE(waitUntil([&] { return host->bytesAvailable() >= 16; }));
    EXPECT_EQ(host->readAll(), QByteArray("001-050:Anna: da"));

    QSignalSpy gone(&socket, &TClientSocket::disconnected);
    host->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return gone.count() == 1; }));
    socket.Send("001-999:Bye");
    // Reports are queued in order: one made after the send shows that the send made none.
    ReportError(QStringLiteral("after the send"));
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("after the send")}) << "the host closing is no error";
}

TEST_F(ClientSocketTest, ClosingHandsOverWhatWasSentFirst)
{
    QTcpSocket* host = connectToServer();
    ASSERT_NE(host, nullptr);
    socket.Send("001-999:Bye");
    socket.Close();
    EXPECT_FALSE(socket.isConnected());
    ASSERT_TRUE(waitUntil([&] { return host->state() == QAbstractSocket::UnconnectedState || host->bytesAvailable() >= 11; }));
    EXPECT_EQ(host->readAll(), QByteArray("001-999:Bye"));
}

TEST_F(ClientSocketTest, ReportsWhyAConnectionCannotBeMade)
{
    struct TCase {
        const char* address;
        bool closeServer;
        const char* error;
    };
    // The refused connection comes last: it closes the server that the others must not reach.
    for (const TCase& c : {TCase{"", false, "No address specified"},
                           TCase{"localhost", false, "Asynchronous socket error 10049"},
                           TCase{"::1", false, "Asynchronous socket error 10049"},
                           TCase{"127.0.0.1", true, "Asynchronous socket error 10061"}}) {
        SCOPED_TRACE(c.address);
        TClientSocket s;
        s.setAddress(QString::fromLatin1(c.address));
        s.setPort(server.serverPort());
        if (c.closeServer)
            server.close();
        s.Open();
        EXPECT_EQ(errors, QStringList()) << "reported only after the handler";
        ASSERT_TRUE(waitUntil([this] { return !errors.isEmpty(); }));
        EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.error)});
        EXPECT_FALSE(s.isConnected());
        EXPECT_FALSE(server.hasPendingConnections()) << "a name is never looked up";
        errors.clear();
    }
}

} // namespace
} // namespace krachberg::test
