/*
 * Plays both ends of a TCP conversation: clients connect to the host in this process, and what
 * they receive is compared with messages built from the host's live game. SetUp must run first,
 * because connect() needs the port it opens; join() builds on connect(), and joinTwo() on join().
 * Bytes sent and bytes read are counted from SetUp on, so that NothingBeforeChat() can tell when
 * the host has caught up.
 */
#include "HostFixture.h"

#include "model/Random.h"
#include "protocol/Messages.h"
#include "toolkit/ErrorReport.h"
#include "tests/support/Wait.h"

#include <QHostAddress>
#include <QTest>

#include <cstdio>
#include <sstream>

using namespace krachberg;

void HostAdapterTest::SetUp()
{
    // The count is shared by all clients, so its start value is subtracted later: if it stands at
    // 300 here and this test sends 40 bytes, the host must read 340 - 300 = 40.
    m_sentBefore = TTestClient::sentBytes();
    TServerSocket& socket = THostTestAccess::socket(m_host);
    // Hooked up before hosting starts, so no read is missed; bytes of all connections go into one
    // sum.
    QObject::connect(&socket, &TServerSocket::clientRead, &socket,
                     [this](TConnectionId, const QByteArray& bytes) { m_readByHost += bytes.size(); });
    ASSERT_EQ(m_host.startHosting(0, QHostAddress(QHostAddress::LocalHost), TGameMode::TakeTurns), QString());
    ASSERT_NE(m_host.port(), 0);
}

std::unique_ptr<TTestClient> HostAdapterTest::connect()
{
    auto client = std::make_unique<TTestClient>(m_host.port());
    // EXPECT, because ASSERT needs a function returning void; the client is returned even if this
    // fails.
    EXPECT_TRUE(client->isConnected());
    return client;
}

std::unique_ptr<TTestClient> HostAdapterTest::join(const QByteArray& nick)
{
    auto client = connect();
    const QByteArray welcome = client->next();
    EXPECT_TRUE(welcome.startsWith("001:") || welcome.startsWith("999:")) << welcome.constData();
    // "001:2,2" leaves "2,2". The failed check above does not stop the function, and sliced() must
    // not start past the end of a shorter message.
    const QByteArray payload = welcome.sliced(qMin<qsizetype>(4, welcome.size()));
    client->Prefix = welcomePrefix(payload);
    const TPlayerCode answer = welcome.startsWith("999:") ? TPlayerCode::NickNameRunning : TPlayerCode::NickName;
    client->send(playerMessage(client->Prefix, answer, nick));
    return client;
}

void HostAdapterTest::joinTwo(std::unique_ptr<TTestClient>& a, std::unique_ptr<TTestClient>& b)
{
    a = join("Anna");
    ASSERT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    b = join("Ben");
    // Ben's joining sends this to Anna too, so both copies have to be taken.
    ASSERT_TRUE(nextIsState(*a, THostCode::InviteToStart));
    ASSERT_TRUE(nextIsState(*b, THostCode::InviteToStart));
}

::testing::AssertionResult HostAdapterTest::nextIsState(TTestClient& client, THostCode code) const
{
    const QByteArray message = client.next();
    // Built after the wait, during which the host may still change its state.
    const QByteArray expected = stateMessage(code);
    if (message == expected)
        return ::testing::AssertionSuccess();
    std::ostringstream got, wanted;
    PrintTo(message, &got);
    PrintTo(expected, &wanted);
    return ::testing::AssertionFailure() << "got " << got.str() << "\nwanted " << wanted.str();
}

QByteArray HostAdapterTest::state() const
{
    return QByteArray::fromStdString(m_host.spiel().StateToString());
}

QByteArray HostAdapterTest::stateMessage(THostCode code) const
{
    return hostMessage(code, state());
}

::testing::AssertionResult HostAdapterTest::NothingBeforeChat(TTestClient& from,
                                                      std::initializer_list<TTestClient*> clients)
{
    // Sent only once the host has read the rest, the line cannot share a read with it.
    if (!waitUntil([&] { return m_readByHost >= TTestClient::sentBytes() - m_sentBefore; }))
        return ::testing::AssertionFailure() << "the host did not read everything the clients sent";
    const QByteArray line("probe");
    from.send(playerMessage(from.Prefix, TPlayerCode::Chat, line));
    // The host puts the sender's name in front.
    for (TTestClient* client : clients) {
        const QByteArray next = client->next();
        // From Anna, "050:Anna: probe" passes; a state message in its place fails.
        if (!next.startsWith(hostMessage(THostCode::Chat)) || !next.endsWith(": " + line)) {
            std::ostringstream got;
            PrintTo(next, &got);
            return ::testing::AssertionFailure() << "a client got " << got.str() << " before the chat line";
        }
    }
    return ::testing::AssertionSuccess();
}

bool HostAdapterTest::waitForErrors(qsizetype count)
{
    // More errors than asked for also count; false means the time ran out.
    return waitUntil([&] { return m_errors.size() >= count; }, TTestClient::WaitMs);
}
