#pragma once

#include "coordinator/ByteBudget.h"
#include "coordinator/Coordinator.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace krachberg {

// The coordinator's adapter: one listening socket for hosts, players and the relay, one timer
// for the rules (TCoordinator), the connect-backs, and the copying of bytes between the two
// sides of every relay pair within its byte budget. It holds no rule of its own beyond the
// relay's copying.
class TCoordinatorServer : public QObject {
    Q_OBJECT

public:
    explicit TCoordinatorServer(QObject* parent = nullptr);
    ~TCoordinatorServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    const TCoordinator& rules() const { return m_rules; }
    qsizetype relayPairs() const { return m_pairs.size(); }

signals:
    // One line for the log: hosts coming and going, relay pairs.
    void logLine(const QString& line);

private:
    struct TSide {
        QPointer<QTcpSocket> socket;
        TByteBudget budget{RelayBytesPerSecond, RelayBurstBytes};
    };
    struct TPair {
        TRelayPairing ids;
        TSide joiner;
        TSide host;
        std::int64_t lastActivityMs = 0;
        QTimer* retry = nullptr;
    };

    std::int64_t now() const { return m_clock.elapsed(); }
    void accept();
    void carryOut(TCoordinatorOutput output);
    void closeConnection(TCoordinatorConnection id);
    void connectBack(const TConnectBack& what);
    void startRelay(const TRelayPairing& pairing);
    void pump(TPair& pair);
    // Copies what `from` has to `to` within from's budget and to's buffer; true when bytes are
    // left that wait for the budget.
    bool copy(TSide& from, TSide& to, std::int64_t nowMs, std::int64_t& waitMs);
    void endPair(TCoordinatorConnection key);
    void sweepIdlePairs();

    TCoordinator m_rules;
    QTcpServer m_server;
    QTimer m_wake;
    QTimer m_idleSweep;
    QElapsedTimer m_clock;
    QHash<TCoordinatorConnection, QTcpSocket*> m_sockets;
    // Relay pairs by the joiner's connection; both sides' connections lead there.
    QHash<TCoordinatorConnection, std::shared_ptr<TPair>> m_pairs;
    QHash<TCoordinatorConnection, TCoordinatorConnection> m_pairOf;
    TCoordinatorConnection m_lastId = 0;
};

// The address of a peer as the coordinator keys it: IPv4 dotted (also one that came to a
// dual-stack socket mapped), IPv6 in its usual form.
QString coordinatorAddressText(const QHostAddress& address);

} // namespace krachberg
