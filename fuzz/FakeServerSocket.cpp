// The host's sockets without a network, for the fuzz targets: see FakeWire.h.
#include "fuzz/FakeWire.h"

#include <QSocketNotifier>
#include <QTcpSocket>

namespace krachberg {

namespace fuzz {

namespace {

// One sink for the whole process, created on first use, so no initialization order between files
// matters.
TSendSink& sendSink()
{
    static TSendSink sink;
    return sink;
}

} // namespace

void setSendSink(TSendSink sink)
{
    sendSink() = std::move(sink);
}

// Tries the numbers upwards from 1, so the result is in ascending order, and stops once as many
// are found as the server counts. Numbers above 1000 are not looked at.
QList<TConnectionId> openConnections(const TServerSocket& server)
{
    QList<TConnectionId> ids;
    for (TConnectionId id = 1; id <= 1000 && ids.size() < server.connectionCount(); ++id)
        if (server.isOpen(id))
            ids.append(id);
    return ids;
}

} // namespace fuzz

TServerSocket::TServerSocket(QObject* parent) : QObject(parent) {}

TServerSocket::~TServerSocket() = default;

bool TServerSocket::listen(const QHostAddress&, quint16)
{
    return true;
}

bool TServerSocket::isListening() const
{
    return true;
}

quint16 TServerSocket::port() const
{
    return 0;
}

// The highest number named so far is kept, so old numbers do not open again after a stop.
void TServerSocket::stop()
{
    m_connections.clear();
}

QString TServerSocket::errorString() const
{
    return {};
}

QString TServerSocket::listenErrorText() const
{
    return {};
}

TServerConnection TServerSocket::connection(TConnectionId id)
{
    // Only a number above the highest so far opens. After 3, naming 2 gives a handle but opens
    // nothing, even if 2 was never named before.
    if (id > m_lastId) {
        m_lastId = id;
        m_connections.insert(id, nullptr);
    }
    return TServerConnection(this, id);
}

bool TServerSocket::isOpen(TConnectionId id) const
{
    return m_connections.contains(id);
}

void TServerSocket::send(TConnectionId id, QByteArrayView message)
{
    if (!m_connections.contains(id))
        return;
    // Calling an empty std::function would throw, so without a sink the message is dropped.
    if (fuzz::sendSink())
        fuzz::sendSink()(id, message);
}

void TServerSocket::close(TConnectionId id)
{
    m_connections.remove(id);
}

QString TServerSocket::localAddress(TConnectionId id) const
{
    if (!m_connections.contains(id))
        return {};
    return QStringLiteral("127.0.0.1");
}

} // namespace krachberg
