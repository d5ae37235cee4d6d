#pragma once

#include "protocol/FoundGames.h"
#include "toolkit/DiscoverySocket.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <cstdint>

namespace krachberg {

// Asks for the games on the LAN and keeps what answered: the lobby's "Spiele im Netz" and
// `krachberg --list`. Each query goes to every target given, on the discovery port; the
// answers come back to the port that this search took from the system.
class TGameSearch : public QObject {
    Q_OBJECT

public:
    explicit TGameSearch(QObject* parent = nullptr);

    // Takes a port of the system's choice at address (QHostAddress::Any: IPv4 and IPv6).
    bool open(const QHostAddress& address = QHostAddress(QHostAddress::Any), QString* why = nullptr);
    // One padded query to each target.
    void query(const QList<QHostAddress>& targets, quint16 discoveryPort);
    // Drops the games that have not answered for lifetimeMs.
    void forgetSilent(std::int64_t lifetimeMs);

    const TFoundGames& found() const { return m_found; }

signals:
    // An answer was taken.
    void answered();

private:
    void take(const QByteArray& datagram, const QHostAddress& sender);

    TDiscoverySocket m_socket;
    TFoundGames m_found;
    QElapsedTimer m_clock;
};

} // namespace krachberg
