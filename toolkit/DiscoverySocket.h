#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QUdpSocket;

namespace krachberg {

// The UDP side of finding games on the LAN (protocol/Discovery.h): it only moves datagrams.
// Bound to QHostAddress::Any it is two sockets, one for IPv4 (broadcasts) and one for IPv6
// (multicast to the link-local all-nodes group ff02::1, joined on every interface); bound to
// one address, one socket. Every socket allows others on the same port (SO_REUSEADDR and
// SO_REUSEPORT), so that every host on one machine hears the queries sent by broadcast or
// multicast.
//
// Anybody on the LAN can send to these sockets as fast as the wire goes, so reading is
// bounded: at most MaxDatagramsPerWakeUp datagrams each time the event loop wakes it (the
// rest waits for the next turn of the loop, after the game's own sockets and timers), at most
// MaxDatagramsPerSlice in each slice of SliceMs (the rest waits in the system's buffer, which
// drops what does not fit, until the next slice), and at most MaxDatagramBytes of each.
class TDiscoverySocket : public QObject {
    Q_OBJECT

public:
    // A wake-up reads a few dozen datagrams: a burst of answers from a LAN party's hosts, and
    // little enough time that the game's own events come next within a fraction of a
    // millisecond.
    static constexpr int MaxDatagramsPerWakeUp = 32;
    // 2,000 datagrams a second: a lister hears a hundred hosts twice (IPv4 and IPv6) on each of
    // its queries, a host a hundred askers; a flood beyond it costs the game's thread nothing
    // more.
    static constexpr int MaxDatagramsPerSlice = 200;
    static constexpr int SliceMs = 100;
    // Queries and answers are DiscoveryQuerySize bytes; a query's padding may be longer, and
    // its first kilobyte is all that is read of it.
    static constexpr qint64 MaxDatagramBytes = 1024;

    explicit TDiscoverySocket(QObject* parent = nullptr);
    ~TDiscoverySocket() override;

    // Port 0 lets the system pick one (the IPv6 socket then takes the one IPv4 got, where it
    // can). True when at least one socket is bound; otherwise *why tells the system's reason.
    bool bind(const QHostAddress& address, quint16 port, QString* why = nullptr);
    void close();
    bool isBound() const { return !m_sockets.empty(); }
    // The port bound; 0 when none.
    quint16 port() const;

    // One datagram to address, through the socket of its family; nothing when there is none.
    void send(const QByteArray& datagram, const QHostAddress& address, quint16 port);

signals:
    void received(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort);

private:
    bool bindOne(const QHostAddress& address, quint16 port, QString* why);
    void readSome(QUdpSocket* socket);
    // Takes one datagram from the slice's budget; false when it is spent.
    bool takeFromBudget();

    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    QElapsedTimer m_clock;
    qint64 m_sliceStartMs = 0;
    int m_sliceCount = 0;
    // Reads on when the slice whose budget was spent is over. A socket whose datagrams wait
    // unread is not woken by the system again, so this is what starts it.
    QTimer m_resume;
};

// Where a query goes to reach every host of the LAN: the broadcast address of every IPv4
// address of an interface that is up and can broadcast, and ff02::1 (with the interface as
// its scope) on every interface that is up, can multicast and has an IPv6 address.
QList<QHostAddress> lanQueryTargets();

} // namespace krachberg
