// The host's sockets without a network, for the fuzz targets: see FakeWire.h.
#include "fuzz/FakeWire.h"

#include <QSocketNotifier>
#include <QTcpSocket>

namespace krachberg {

namespace fuzz {

namespace {

TSendSink& Sink()
{
    static TSendSink sink;
    return sink;
}

} // namespace

void SetSendSink(TSendSink sink)
{
    Sink() = std::move(sink);
}

QList<TConnectionId> OpenConnections(const TServerSocket& server)
{
    QList<TConnectionId> ids;
    for (TConnectionId id = 1; id <= 1000 && ids.size() < server.ConnectionCount(); ++id)
        if (server.IsOpen(id))
            ids.append(id);
    return ids;
}

} // namespace fuzz

TServerConnection::TServerConnection(TServerSocket* server, TConnectionId id)
    : m_server(server), m_serverKey(server), m_id(id)
{
}

bool TServerConnection::IsOpen() const
{
    return m_server && m_server->IsOpen(m_id);
}

void TServerConnection::Send(QByteArrayView message) const
{
    if (m_server)
        m_server->Send(m_id, message);
}

void TServerConnection::Close() const
{
    if (m_server)
        m_server->Close(m_id);
}

QString TServerConnection::LocalAddress() const
{
    if (!m_server)
        return {};
    return m_server->LocalAddress(m_id);
}

QString DottedIPv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    if (!ok)
        return {};
    return QHostAddress(ipv4).toString();
}

TServerSocket::TServerSocket(QObject* parent) : QObject(parent) {}

TServerSocket::~TServerSocket() = default;

bool TServerSocket::Listen(const QHostAddress&, quint16)
{
    return true;
}

bool TServerSocket::IsListening() const
{
    return true;
}

quint16 TServerSocket::Port() const
{
    return 0;
}

void TServerSocket::Stop()
{
    m_connections.clear();
}

QString TServerSocket::ErrorString() const
{
    return {};
}

QString TServerSocket::ListenErrorText() const
{
    return {};
}

TServerConnection TServerSocket::Connection(TConnectionId id)
{
    if (id > m_lastId) {
        m_lastId = id;
        m_connections.insert(id, nullptr);
    }
    return TServerConnection(this, id);
}

bool TServerSocket::IsOpen(TConnectionId id) const
{
    return m_connections.contains(id);
}

void TServerSocket::Send(TConnectionId id, QByteArrayView message)
{
    if (!m_connections.contains(id))
        return;
    if (fuzz::Sink())
        fuzz::Sink()(id, message);
}

void TServerSocket::Close(TConnectionId id)
{
    m_connections.remove(id);
}

QString TServerSocket::LocalAddress(TConnectionId id) const
{
    if (!m_connections.contains(id))
        return {};
    return QStringLiteral("127.0.0.1");
}

} // namespace krachberg
