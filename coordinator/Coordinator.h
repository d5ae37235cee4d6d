#pragma once

#include "coordinator/Limits.h"
#include "protocol/Coordination.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

namespace krachberg {

// The coordinator's time: milliseconds on a clock that never goes back.
using TCoordinatorTime = std::int64_t;
// Every connection of the coordinator has a number of its own, never given twice.
using TCoordinatorConnection = std::uint64_t;

struct TCoordinatorSend {
    TCoordinatorConnection connection = 0;
    QByteArray bytes;
};
// Try whether address:port answers a TCP connection within ConnectBackTimeoutMs, and tell
// connectBackDone(host, ...).
struct TConnectBack {
    TCoordinatorConnection host = 0;
    QString address;
    std::uint16_t port = 0;
};
// From now on the adapter copies bytes between the two connections (and what each has sent
// after its RELAY line); the rules hear of them again only in relayPairEnded.
struct TRelayPairing {
    TCoordinatorConnection joiner = 0;
    TCoordinatorConnection host = 0;
};

// What a call of the coordinator returns: lines to send, connections to close (after the
// sends), connect-backs to try, pairs to relay, and when it next needs the time.
struct TCoordinatorOutput {
    std::vector<TCoordinatorSend> sends;
    std::vector<TCoordinatorConnection> closes;
    std::vector<TConnectBack> connectBacks;
    std::vector<TRelayPairing> pairs;
    std::optional<TCoordinatorTime> nextWakeMs;
};

// The coordinator's rules, without a socket or a clock: registrations and their codes,
// lookups, tickets, the public list and every limit of coordinator/Limits.h. Each call takes
// the time; randomness comes from the function it is given (the adapter's is the system's
// cryptographic source, a test's a fixed sequence).
class TCoordinator {
public:
    explicit TCoordinator(std::function<std::uint64_t()> random);

    // address: the peer as the adapter shows it ("203.0.113.7", "2001:db8::1").
    TCoordinatorOutput connectionOpened(TCoordinatorConnection id, const QString& address, TCoordinatorTime now);
    TCoordinatorOutput bytesRead(TCoordinatorConnection id, QByteArrayView bytes, TCoordinatorTime now);
    // The peer closed or the connection broke; not called for what the coordinator closed.
    TCoordinatorOutput connectionClosed(TCoordinatorConnection id, TCoordinatorTime now);
    TCoordinatorOutput connectBackDone(TCoordinatorConnection host, bool answered, TCoordinatorTime now);
    // A pair that relayPairing handed over has ended (either side closed, idle, too fast).
    TCoordinatorOutput relayPairEnded(const TRelayPairing& pair, TCoordinatorTime now);
    TCoordinatorOutput timePassed(TCoordinatorTime now);

    std::size_t hostCount() const { return m_codes.size(); }
    std::size_t ticketCount() const { return m_tickets.size(); }
    std::size_t connectionCount() const { return m_connections.size(); }
    std::int32_t relayPairCount() const { return m_relayPairs; }

private:
    enum class TKind { Pending, Host, Relay, Relayed };
    struct TConnection {
        QString address;
        TKind kind = TKind::Pending;
        TLineReader reader;
        TCoordinatorTime deadline = 0;
        // A host's.
        TInvitationCode code = 0;
        std::uint16_t gamePort = 0;
        bool isPublic = false;
        std::optional<bool> direct; // unknown until the connect-back is done
        std::int64_t beatMilliTokens = BeatBurst * 1000LL;
        TCoordinatorTime lastBeat = 0;
        TListedGameInfo game;
        // A relay side's ticket.
        QByteArray ticket;
    };
    struct TTicket {
        TCoordinatorConnection host = 0; // the host's control connection
        QByteArray partner;              // the other side's ticket
        bool forHost = false;
        bool used = false;
        TCoordinatorConnection waiting = 0; // the connection that came with it
        TCoordinatorTime expires = 0;
        QString joinerAddress;
        QString hostAddress;
    };
    struct TBucket {
        std::int64_t milliTokens = 0;
        TCoordinatorTime last = 0;
    };
    struct TKeptCode {
        QByteArray key;
        TCoordinatorTime until = 0;
        bool held = false;
    };
    struct TDeadline {
        TCoordinatorTime at = 0;
        TCoordinatorConnection connection = 0;
        QByteArray ticket; // a ticket's deadline, or empty for a connection's
        bool operator>(const TDeadline& other) const { return at > other.at; }
    };

    void line(TCoordinatorConnection id, TConnection& c, const QByteArray& text, TCoordinatorTime now,
              TCoordinatorOutput& out);
    void registerHost(TCoordinatorConnection id, TConnection& c, const THostRegistration& r, TCoordinatorTime now,
                      TCoordinatorOutput& out);
    void join(TCoordinatorConnection id, TConnection& c, const TJoinRequest& r, TCoordinatorTime now,
              TCoordinatorOutput& out);
    void list(TCoordinatorConnection id, TCoordinatorOutput& out);
    void relayHello(TCoordinatorConnection id, TConnection& c, const QByteArray& ticket, TCoordinatorTime now,
                    TCoordinatorOutput& out);
    bool takeLookup(const QString& address, TCoordinatorTime now);
    void fail(TCoordinatorConnection id, TCoordinationError error, TCoordinatorOutput& out);
    // Forgets the connection and what hangs on it; the adapter closes it when told.
    void drop(TCoordinatorConnection id, TCoordinatorTime now);
    void dropTicket(const QByteArray& ticket);
    void setDeadline(TCoordinatorConnection id, TConnection& c, TCoordinatorTime at);
    QByteArray newTicket();
    void finish(TCoordinatorOutput& out, TCoordinatorTime now);

    std::function<std::uint64_t()> m_random;
    QHash<TCoordinatorConnection, TConnection> m_connections;
    QHash<TInvitationCode, TCoordinatorConnection> m_codes;
    QHash<TInvitationCode, TKeptCode> m_kept;
    QHash<QByteArray, TTicket> m_tickets;
    QHash<QString, std::int32_t> m_hostsOf;
    QHash<QString, std::int32_t> m_pendingOf;
    QHash<QString, std::int32_t> m_relaysOf;
    QHash<QString, TBucket> m_lookups;
    // The latest time a call brought.
    TCoordinatorTime m_now = 0;
    std::int32_t m_pending = 0;
    std::int32_t m_relayPairs = 0;
    std::priority_queue<TDeadline, std::vector<TDeadline>, std::greater<>> m_deadlines;
};

} // namespace krachberg
