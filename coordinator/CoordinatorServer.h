#pragma once

#include "coordinator/ByteBudget.h"
#include "coordinator/Coordinator.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

namespace krachberg {

// The coordinator's adapter: one listening socket for hosts, players and the relay, one timer
// for the rules (TCoordinator), the connect-backs, and the copying of bytes between the two
// sides of every relay pair within its byte budget. It holds no rule of its own beyond the
// relay's copying.
//
// It is built for tens of thousands of quiet connections: their descriptors sit in one epoll
// set, which the event loop watches through one notifier, and each costs the adapter a small
// record and whatever it has not yet been able to send. (The event loop's own socket
// notifiers look at every descriptor at every wake-up, which at 10,000 connections costs
// more than the work.)
class TCoordinatorServer : public QObject {
    Q_OBJECT

public:
    explicit TCoordinatorServer(QObject* parent = nullptr);
    ~TCoordinatorServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }

    const TCoordinator& rules() const { return m_rules; }
    qsizetype relayPairs() const { return m_relayPairs; }

signals:
    // One line for the log: relay pairs.
    void logLine(const QString& line);

private:
    enum class TRole { Listening, Line, Relay, ConnectBack };
    struct TPeer {
        int fd = -1;
        TRole role = TRole::Line;
        TCoordinatorConnection id = 0;
        QString address;
        // What the system has not taken yet.
        QByteArray out;
        bool closeWhenSent = false;
        bool readPaused = false;
        // A relay side's.
        TCoordinatorConnection partner = 0;
        bool isJoinerSide = false;
        std::optional<TByteBudget> budget;
        std::int64_t lastActivityMs = 0;
        // A connect-back's host.
        TCoordinatorConnection host = 0;
    };

    std::int64_t now() const { return m_clock.elapsed(); }
    void events();
    void accept();
    void readable(TPeer& peer);
    void writable(TPeer& peer);
    void relayFrom(TPeer& from);
    void send(TPeer& peer, const QByteArray& bytes);
    void flush(TPeer& peer);
    void watch(TPeer& peer);
    void carryOut(TCoordinatorOutput output);
    // Closes at once after what could still be handed to the system; the rules are told
    // when the peer went by itself (told = false).
    void closePeer(TCoordinatorConnection id, bool tellRules);
    void connectBack(const TConnectBack& what);
    void connectBackDone(TCoordinatorConnection probe, bool answered);
    void expireConnectBacks();
    void startRelay(const TRelayPairing& pairing);
    void endRelay(TCoordinatorConnection side);
    void lingerThenClose(TPeer& peer);
    void closeLingering();
    void resumeBudgets();
    void sweepIdleRelays();

    TCoordinator m_rules;
    int m_epoll = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    TCoordinatorConnection m_listening = 0;
    quint16 m_port = 0;
    QString m_error;
    QTimer m_wake;
    QTimer m_idleSweep;
    QTimer m_budgetRetry;
    QTimer m_connectBackExpiry;
    QTimer m_closingExpiry;
    QElapsedTimer m_clock;
    QHash<TCoordinatorConnection, TPeer> m_peers;
    // Connect-backs by when they give up, oldest first (they all wait the same time).
    std::deque<std::pair<std::int64_t, TCoordinatorConnection>> m_connectBacks;
    QList<TCoordinatorConnection> m_budgetPaused;
    // Connections closed by the coordinator whose last bytes are still on their way, by when
    // they are closed regardless.
    std::deque<std::pair<std::int64_t, TCoordinatorConnection>> m_closing;
    qsizetype m_relayPairs = 0;
    TCoordinatorConnection m_lastId = 0;
};

// The address of a peer as the coordinator keys it: IPv4 dotted (also one that came to a
// dual-stack socket mapped), IPv6 in its usual form.
QString coordinatorAddressText(const QHostAddress& address);

} // namespace krachberg
