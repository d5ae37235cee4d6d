#pragma once

#include "HostTestAccess.h"
#include "RecordingView.h"
#include "SessionTestAccess.h"
#include "TestClient.h"

#include "host/Host.h"
#include "protocol/Messages.h"
#include "tests/support/ReportedErrors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A host listening on loopback at a port the system picked, with a fixed landscape, and the
// errors it reports collected instead of printed: the host's rules as the network carries
// them, for the tests of the adapter (host/Host.h) over real TCP.
class HostAdapterTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::unique_ptr<TTestClient> connect();
    // Connects, takes the welcome and answers it with the nick name (code 1 after "001:",
    // code 2 after "999:"). What the host sends in answer is left for the test.
    std::unique_ptr<TTestClient> join(const QByteArray& nick);
    // Joins A and B and takes their "002:" and "003:"s, so the next messages are the test's.
    void joinTwo(std::unique_ptr<TTestClient>& a, std::unique_ptr<TTestClient>& b);

    // The client's next message is the state message with that code, carrying the host's
    // state as it is once the message has arrived.
    ::testing::AssertionResult nextIsState(TTestClient& client, krachberg::THostCode code) const;
    QByteArray state() const;
    QByteArray stateMessage(krachberg::THostCode code) const;
    bool waitForErrors(qsizetype count);
    // The host's game, to set up a case that play would reach only by chance.
    krachberg::TSpiel& game()
    {
        return krachberg::TSessionTestAccess::spiel(krachberg::THostTestAccess::session(m_host));
    }
    // That the host answered nothing to what the clients have sent so far: once the host has
    // read every byte they sent, `from` sends a chat line, and that line is the next message of
    // each of `clients`, which must be all the registered ones. The host handles what one
    // client sends in order and sends to each client in order, so an answer would have come
    // first.
    ::testing::AssertionResult NothingBeforeChat(TTestClient& from, std::initializer_list<TTestClient*> clients);

    TRecordingView m_view;
    krachberg::TReportedErrors m_errors;
    krachberg::THost m_host{nullptr, &m_view, 4711};

private:
    qsizetype m_sentBefore = 0;
    qsizetype m_readByHost = 0;
};
