#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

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
class TDiscoverySocket : public QObject {
    Q_OBJECT

public:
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
    void readAll(QUdpSocket* socket);

    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
};

// Where a query goes to reach every host of the LAN: the broadcast address of every IPv4
// address of an interface that is up and can broadcast, and ff02::1 (with the interface as
// its scope) on every interface that is up, can multicast and has an IPv6 address.
QList<QHostAddress> lanQueryTargets();

} // namespace krachberg
