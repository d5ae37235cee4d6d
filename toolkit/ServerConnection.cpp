// A connection's handle and the dotted address, shared by the toolkit's listening socket and
// the fuzz targets' socket without a network.
#include "toolkit/ServerSocket.h"

#include <QHostAddress>

namespace krachberg {

TServerConnection::TServerConnection(TServerSocket* server, TConnectionId id)
    : m_server(server), m_serverKey(server), m_id(id)
{
}

bool TServerConnection::isOpen() const
{
    return m_server && m_server->isOpen(m_id);
}

void TServerConnection::send(QByteArrayView message) const
{
    if (m_server)
        m_server->send(m_id, message);
}

void TServerConnection::close() const
{
    if (m_server)
        m_server->close(m_id);
}

QString TServerConnection::localAddress() const
{
    if (!m_server)
        return {};
    return m_server->localAddress(m_id);
}

QString dottedIPv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    if (!ok)
        return {};
    return QHostAddress(ipv4).toString();
}

QString peerAddressText(const QHostAddress& address)
{
    QString ipv4 = dottedIPv4(address);
    if (!ipv4.isEmpty())
        return ipv4;
    return address.toString();
}

} // namespace krachberg
