#pragma once

#include "ComingAndGoing.h"
#include "RecordingView.h"
#include "SessionTestAccess.h"

#include "host/Session.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

class HostTest;

// A player's end of one connection of the session under test: it sends bytes as one read of
// the host and collects the messages the session sends to its connection. Waiting for a
// message passes the session's time, as a player waiting on a real host would see time go by.
class TSessionClient {
public:
    // How much time a player waits for a message before it gives up.
    static constexpr krachberg::TSessionTime WaitMs = 5000;

    TSessionClient(HostTest& host, krachberg::TConnectionId connection);
    ~TSessionClient();
    TSessionClient(const TSessionClient&) = delete;
    TSessionClient& operator=(const TSessionClient&) = delete;

    krachberg::TConnectionId connection() const { return m_connection; }
    // Until either end closes the connection.
    bool isConnected() const { return !m_closed; }
    // One read of the host.
    void send(QByteArrayView bytes);
    // The connection ends from the player's side; closing and breaking are the same to the
    // host.
    void close();
    void abort() { close(); }

    // The next message not yet taken, passing up to WaitMs of the session's time for it;
    // empty when none came.
    QByteArray next();
    bool waitClosedByHost();
    bool closedByHost() const { return m_closedByHost; }
    qsizetype pending() const { return m_received.size() - m_taken; }

    // What the host's welcome told this client to put in front of its messages.
    QByteArray Prefix;
    // The rejoin token the host last gave this client; next() passes its line by.
    std::optional<std::uint64_t> rejoinToken;
    // The host's lines on players who joined, left or were knocked out, in order; next()
    // passes them by.
    const QList<QByteArray>& comingAndGoing() const { return m_comingAndGoing; }

private:
    friend class HostTest;

    QList<QByteArray> m_comingAndGoing;

    HostTest& m_host;
    krachberg::TConnectionId m_connection = 0;
    QList<QByteArray> m_received;
    qsizetype m_taken = 0;
    bool m_closed = false;
    bool m_closedByHost = false;
};

// A session that has started hosting in a take-turns game on a fixed landscape, with its
// players as TSessionClients and its time passed in by the test. What the session returns is
// carried out at once: messages go to the clients, log lines and view changes to the
// recording view, errors into m_errors.
class HostTest : public ::testing::Test {
public:
    // Carries out what the session returned.
    void apply(krachberg::TSessionOutput output);
    // Passes the session's time from one of its wake-ups to the next until done holds or ms
    // have passed; true when done held.
    bool passTimeUntil(const std::function<bool()>& done, krachberg::TSessionTime ms);
    void passTime(krachberg::TSessionTime ms);

    krachberg::TSession m_session{krachberg::TRandom(4711)};
    krachberg::TSessionTime m_now = 0;
    // Each welcome is acknowledged by its peer as soon as it is sent, as on loopback; a test
    // of a slow peer turns this off and acknowledges with acknowledge().
    bool m_acknowledgeAtOnce = true;
    void acknowledge(krachberg::TConnectionId connection)
    {
        apply(m_session.welcomeAcknowledged(connection, m_now));
    }

protected:
    void SetUp() override;

    // A connection from the host's own machine, or from peerAddress (the host's end is
    // always 10.0.0.1 then).
    std::unique_ptr<TSessionClient> connect();
    std::unique_ptr<TSessionClient> connect(const QString& peerAddress);
    // Connects, takes the welcome and answers it with the nick name (code 1 after "001:",
    // code 2 after "999:"). What the host sends in answer is left for the test. From
    // peerAddress when one is given; with a token, that is presented first.
    std::unique_ptr<TSessionClient> join(const QByteArray& nick, const QString& peerAddress = {},
                                         std::optional<std::uint64_t> token = std::nullopt);
    // Joins A and B and takes their "002:" and "003:"s, so the next messages are the test's.
    void joinTwo(std::unique_ptr<TSessionClient>& a, std::unique_ptr<TSessionClient>& b);

    // The client's next message is the state message with that code, carrying the host's
    // state as it is once the message has arrived.
    ::testing::AssertionResult nextIsState(TSessionClient& client, krachberg::THostCode code);
    QByteArray state() const;
    QByteArray stateMessage(krachberg::THostCode code) const;
    // The host's game, to set up a case that play would reach only by chance.
    krachberg::TSpiel& game() { return krachberg::TSessionTestAccess::spiel(m_session); }
    void newLandscape() { apply(m_session.newLandscape(m_now)); }
    void setTurnTime(std::int32_t seconds) { apply(m_session.setTurnTime(seconds, m_now)); }
    // That the host answered nothing to what the clients have sent so far: `from` sends a
    // chat line, and that line is the next message of each of `clients`, which must be all
    // the registered ones. The host sends to each client in order, so an answer would have
    // come first.
    ::testing::AssertionResult NothingBeforeChat(TSessionClient& from, std::initializer_list<TSessionClient*> clients);

    TRecordingView m_view;
    QStringList m_errors;

private:
    friend class TSessionClient;

    std::map<krachberg::TConnectionId, TSessionClient*> m_clients;
    // Connections the host closed; nothing may go to them after that.
    QList<krachberg::TConnectionId> m_closedByHost;
    krachberg::TConnectionId m_lastConnection = 0;
    std::optional<krachberg::TSessionTime> m_wake;
};
