#pragma once

#include "protocol/Coordination.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace krachberg {

// Joining by an invitation code: ask the code's coordinator for its host, try the direct
// address where the coordinator gives one, and otherwise (or when that fails) go through the
// relay with a ticket. What comes out is a connected socket to the host, as if the player had
// connected to it, or the German reason why not. Every step has a deadline.
class TCodeJoin {
public:
    // How long the direct address may take before the relay is tried: a host that answers
    // does so within a round trip or two.
    static constexpr int DirectTryMs = 3000;
    // How long the coordinator may take to answer a lookup, connecting included.
    static constexpr int LookupMs = 10000;
    // How long the relay may take to pair: the ticket's lifetime and some.
    static constexpr int RelayMs = static_cast<int>(TicketLifetimeMs) + 5000;

    struct TCallbacks {
        // What it does now: "Verbinde über die Vermittlung ...".
        std::function<void(const QString&)> progress;
        // The connection to the host; it is the receiver's. how is "direkt" or "über die
        // Weiterleitung".
        std::function<void(QTcpSocket*, const QString& how)> joined;
        // Why the join failed, one German sentence without a full stop.
        std::function<void(const QString&)> failed;
    };

    TCodeJoin(const TCodeInvitation& invitation, const QString& coordinatorHost, std::uint16_t coordinatorPort,
              TCallbacks callbacks);
    TCodeJoin(const TCodeJoin&) = delete;
    TCodeJoin& operator=(const TCodeJoin&) = delete;
    ~TCodeJoin();

    void start();

private:
    enum class TStep { LookupDirect, Direct, LookupRelay, Relay, Done };

    void lookup(bool wantRelay);
    void tryDirect(const TDirectAnswer& where);
    void relay(const QByteArray& ticket);
    void lineArrived(const QByteArray& line);
    void fail(const QString& why);
    QTcpSocket* newSocket();
    void dropSocket();

    TCodeInvitation m_invitation;
    QString m_coordinatorHost;
    std::uint16_t m_coordinatorPort;
    TCallbacks m_callbacks;
    TStep m_step = TStep::LookupDirect;
    QPointer<QTcpSocket> m_socket;
    TLineReader m_reader;
    QTimer m_deadline;
};

// The German sentence for what a coordinator or relay refused with.
QString codeJoinFailureText(TCoordinationError error);

} // namespace krachberg
