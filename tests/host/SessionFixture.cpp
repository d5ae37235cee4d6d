/*
 * Drives the session without sockets or a real clock. A client's call goes straight into the
 * session, and apply() carries out what comes back: it puts messages into the lists that next()
 * takes them from and notes when the session wants to be woken. While a client waits,
 * passTimeUntil() moves m_now from wake-up to wake-up, and the result of each goes through apply()
 * again. What the session returns has to be applied before the session is called again, or the
 * clients and m_wake fall behind it.
 */
#include "SessionFixture.h"

#include "TestClient.h"

#include "model/Random.h"
#include "protocol/Messages.h"
#include "protocol/RejoinToken.h"

#include <sstream>

using namespace krachberg;

namespace {

// Far more wake-ups than any test passes through; a session that asked for the time again and
// again without moving on would otherwise hold the test for good.
constexpr int MaxWakeUps = 100000;

} // namespace

// Enters itself in the host's map, where apply() looks up who gets a message. The map holds a
// plain pointer and the client a reference to the host, so the client must be gone before the
// HostTest is.
TSessionClient::TSessionClient(HostTest& host, TConnectionId connection) : m_host(host), m_connection(connection)
{
    m_host.m_clients[connection] = this;
}

// The session is not told: for it the connection stays open, and apply() drops what it still sends
// there.
TSessionClient::~TSessionClient()
{
    m_host.m_clients.erase(m_connection);
}

void TSessionClient::send(QByteArrayView bytes)
{
    if (m_closed)
        return;
    m_host.apply(m_host.m_session.bytesRead(m_connection, bytes, m_host.m_now));
}

void TSessionClient::close()
{
    if (m_closed)
        return;
    // Set before the session hears of it, so that apply() gives this client nothing the session
    // sends in answer to the close.
    m_closed = true;
    if (!m_closedByHost)
        m_host.apply(m_host.m_session.connectionClosed(m_connection, m_host.m_now));
}

QByteArray TSessionClient::next()
{
    // A message that is already there costs no time, as the condition is checked before the clock
    // moves.
    if (!m_host.passTimeUntil([this] { return pending() > 0; }, WaitMs))
        return {};
    return m_received.at(m_taken++);
}

bool TSessionClient::waitClosedByHost()
{
    return m_host.passTimeUntil([this] { return m_closedByHost; }, WaitMs);
}

void HostTest::SetUp()
{
    m_session.startHosting(TGameMode::TakeTurns);
    apply(m_session.hostingStarted(0, m_now));
    ASSERT_TRUE(m_session.isHosting());
}

void HostTest::apply(TSessionOutput output)
{
    m_view.log.append(output.logLines);
    // Sends come before closes, so a last message returned together with the close of its
    // connection still arrives.
    for (const TSend& send : output.sends) {
        EXPECT_FALSE(m_closedByHost.contains(send.connection)) << "sent after the host closed it: "
                                                              << send.bytes.left(60).toStdString();
        const auto client = m_clients.find(send.connection);
        // A connection its player closed takes nothing any more, as on the network.
        if (client == m_clients.end() || client->second->m_closed)
            continue;
        // The rejoin token is the player's own business; next() passes it by.
        if (const auto token = rejoinTokenLineOf(send.bytes)) {
            client->second->rejoinToken = token;
            continue;
        }
        if (isComingAndGoing(send.bytes))
            client->second->m_comingAndGoing.append(send.bytes);
        else
            client->second->m_received.append(send.bytes);
    }
    for (const TConnectionId connection : output.closes) {
        m_closedByHost.append(connection);
        const auto client = m_clients.find(connection);
        if (client == m_clients.end())
            continue;
        EXPECT_FALSE(client->second->m_closed) << "closed a connection that had ended already";
        client->second->m_closedByHost = true;
        client->second->m_closed = true;
    }
    if (output.clients)
        m_view.showClients(*output.clients);
    if (output.slotFree)
        m_view.setSlotFree(*output.slotFree);
    if (output.neueLandschaftEnabled)
        m_view.setNeueLandschaftEnabled(*output.neueLandschaftEnabled);
    m_errors.append(output.errors);
    // Taken over even when empty: then no clock runs, and waiting jumps straight to its end.
    m_wake = output.nextWakeMs;
    EXPECT_EQ(m_wake, m_session.nextWake());
    if (!m_acknowledgeAtOnce)
        return;
    // acknowledge() calls apply() again with a newer output. This has to stay the last step, or
    // the older m_wake would overwrite the newer one. Each client is looked up afresh, since an
    // earlier round may have closed it.
    for (const TConnectionId connection : output.watchAcknowledged)
        if (const auto client = m_clients.find(connection); client != m_clients.end() && !client->second->m_closed)
            acknowledge(connection);
}

bool HostTest::passTimeUntil(const std::function<bool()>& done, TSessionTime ms)
{
    const TSessionTime end = m_now + ms;
    for (int n = 0; n < MaxWakeUps; ++n) {
        if (done())
            return true;
        // From 1000 with ms 5000 the end is 6000: a wake-up at 3000 or at exactly 6000 is still
        // carried out, one at 7000 is not, and the time stops at 6000.
        if (!m_wake || *m_wake > end) {
            m_now = end;
            return done();
        }
        // A wake-up is never asked for in the past: each one lies ahead of the time it was
        // asked at.
        EXPECT_GT(*m_wake, m_now) << "a wake-up that does not move on";
        m_now = std::max(m_now, *m_wake);
        apply(m_session.timePassed(m_now));
    }
    ADD_FAILURE() << "the session asked for the time more than " << MaxWakeUps << " times";
    return false;
}

void HostTest::passTime(TSessionTime ms)
{
    passTimeUntil([] { return false; }, ms);
}

std::unique_ptr<TSessionClient> HostTest::connect()
{
    // The client must exist before the connection is opened, because the apply() in the next line
    // already delivers the welcome to it.
    auto client = std::make_unique<TSessionClient>(*this, ++m_lastConnection);
    apply(m_session.connectionOpened(client->connection(), QStringLiteral("127.0.0.1"), m_now));
    return client;
}

std::unique_ptr<TSessionClient> HostTest::connect(const QString& peerAddress)
{
    auto client = std::make_unique<TSessionClient>(*this, ++m_lastConnection);
    apply(m_session.connectionOpened(client->connection(), QStringLiteral("10.0.0.1"), peerAddress, m_now));
    return client;
}

std::unique_ptr<TSessionClient> HostTest::join(const QByteArray& nick, const QString& peerAddress,
                                               std::optional<std::uint64_t> token)
{
    auto client = peerAddress.isEmpty() ? connect() : connect(peerAddress);
    const QByteArray welcome = client->next();
    EXPECT_TRUE(welcome.startsWith("001:") || welcome.startsWith("999:")) << welcome.constData();
    // The welcome is empty when none came, and the check above does not stop the function;
    // sliced() must not start beyond the end, so the offset is then 0 instead of 4.
    const QByteArray payload = welcome.sliced(qMin<qsizetype>(4, welcome.size()));
    client->Prefix = welcomePrefix(payload);
    const TPlayerCode answer = welcome.startsWith("999:") ? TPlayerCode::NickNameRunning : TPlayerCode::NickName;
    if (token)
        client->send(playerMessage(client->Prefix, TPlayerCode::Chat, rejoinTokenLine(*token)));
    client->send(playerMessage(client->Prefix, answer, nick));
    return client;
}

void HostTest::joinTwo(std::unique_ptr<TSessionClient>& a, std::unique_ptr<TSessionClient>& b)
{
    a = join("Anna");
    ASSERT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    b = join("Ben");
    ASSERT_TRUE(nextIsState(*a, THostCode::InviteToStart));
    ASSERT_TRUE(nextIsState(*b, THostCode::InviteToStart));
}

::testing::AssertionResult HostTest::nextIsState(TSessionClient& client, THostCode code)
{
    const QByteArray message = client.next();
    // Built only after next() has returned, because waiting may pass time in which the game's
    // state changes.
    const QByteArray expected = stateMessage(code);
    if (message == expected)
        return ::testing::AssertionSuccess();
    std::ostringstream got, wanted;
    PrintTo(message, &got);
    PrintTo(expected, &wanted);
    return ::testing::AssertionFailure() << "got " << got.str() << "\nwanted " << wanted.str();
}

QByteArray HostTest::state() const
{
    return QByteArray::fromStdString(m_session.spiel().StateToString());
}

QByteArray HostTest::stateMessage(THostCode code) const
{
    return hostMessage(code, state());
}

::testing::AssertionResult HostTest::NothingBeforeChat(TSessionClient& from,
                                                      std::initializer_list<TSessionClient*> clients)
{
    const QByteArray line("probe");
    from.send(playerMessage(from.Prefix, TPlayerCode::Chat, line));
    // The host puts the sender's name in front.
    for (TSessionClient* client : clients) {
        // Rejoin tokens and lines on players coming and going never reach next(), so they do not
        // count as an answer here.
        const QByteArray next = client->next();
        if (!next.startsWith(hostMessage(THostCode::Chat)) || !next.endsWith(": " + line)) {
            std::ostringstream got;
            PrintTo(next, &got);
            return ::testing::AssertionFailure() << "a client got " << got.str() << " before the chat line";
        }
    }
    return ::testing::AssertionSuccess();
}
