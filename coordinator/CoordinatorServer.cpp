#include "coordinator/CoordinatorServer.h"

#include "toolkit/KeepAlive.h"

#include <QRandomGenerator>
#include <QTcpSocket>

#include <algorithm>

namespace krachberg {

namespace {

// What a connection reads ahead before the rules see it: a few lines. A relay side reads
// RelayBufferBytes ahead instead.
constexpr qint64 LineReadBufferBytes = 4 * MaxCoordinationLineBytes;
// How often idle relay pairs are looked for; they are closed at most this late.
constexpr int IdleSweepMs = 60000;

std::uint64_t systemRandom()
{
    return QRandomGenerator::system()->generate64();
}

} // namespace

QString coordinatorAddressText(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return plain.toString();
}

TCoordinatorServer::TCoordinatorServer(QObject* parent) : QObject(parent), m_rules(systemRandom)
{
    m_clock.start();
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, [this] { carryOut(m_rules.timePassed(now())); });
    connect(&m_server, &QTcpServer::newConnection, this, &TCoordinatorServer::accept);
    m_server.setMaxPendingConnections(1024);
    m_idleSweep.setInterval(IdleSweepMs);
    connect(&m_idleSweep, &QTimer::timeout, this, &TCoordinatorServer::sweepIdlePairs);
    m_idleSweep.start();
}

TCoordinatorServer::~TCoordinatorServer()
{
    for (QTcpSocket* socket : std::as_const(m_sockets)) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    for (const auto& pair : std::as_const(m_pairs))
        delete pair->retry;
}

bool TCoordinatorServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void TCoordinatorServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const TCoordinatorConnection id = ++m_lastId;
        socket->setParent(nullptr);
        socket->setReadBufferSize(LineReadBufferBytes);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        enableKeepAlive(socket->socketDescriptor());
        m_sockets.insert(id, socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, id, socket] {
            if (m_pairOf.contains(id))
                return;
            const QByteArray bytes = socket->readAll();
            if (!bytes.isEmpty())
                carryOut(m_rules.bytesRead(id, bytes, now()));
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] {
            if (m_pairOf.contains(id)) {
                endPair(m_pairOf.value(id));
                return;
            }
            QTcpSocket* gone = m_sockets.take(id);
            if (gone == nullptr)
                return;
            gone->disconnect(this);
            gone->deleteLater();
            carryOut(m_rules.connectionClosed(id, now()));
        });
        carryOut(m_rules.connectionOpened(id, coordinatorAddressText(socket->peerAddress()), now()));
    }
}

void TCoordinatorServer::carryOut(TCoordinatorOutput output)
{
    for (const TCoordinatorSend& send : output.sends) {
        QTcpSocket* socket = m_sockets.value(send.connection);
        if (socket != nullptr && socket->state() == QAbstractSocket::ConnectedState)
            socket->write(send.bytes);
    }
    for (const TCoordinatorConnection id : output.closes)
        closeConnection(id);
    for (const TConnectBack& what : output.connectBacks)
        connectBack(what);
    for (const TRelayPairing& pairing : output.pairs)
        startRelay(pairing);
    if (output.nextWakeMs)
        m_wake.start(static_cast<int>(std::clamp<std::int64_t>(*output.nextWakeMs - now(), 0, 24 * 3600 * 1000)));
    else
        m_wake.stop();
}

void TCoordinatorServer::closeConnection(TCoordinatorConnection id)
{
    QTcpSocket* socket = m_sockets.take(id);
    if (socket == nullptr)
        return;
    socket->disconnect(this);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that does not read its last line is not waited for long.
    QTimer::singleShot(static_cast<int>(FirstLineMs), socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void TCoordinatorServer::connectBack(const TConnectBack& what)
{
    auto* probe = new QTcpSocket(this);
    auto* timer = new QTimer(probe);
    timer->setSingleShot(true);
    const TCoordinatorConnection host = what.host;
    auto done = [this, probe, host](bool answered) {
        probe->disconnect(this);
        probe->abort();
        probe->deleteLater();
        carryOut(m_rules.connectBackDone(host, answered, now()));
    };
    connect(probe, &QTcpSocket::connected, this, [done] { done(true); });
    connect(probe, &QTcpSocket::errorOccurred, this, [done] { done(false); });
    connect(timer, &QTimer::timeout, this, [done] { done(false); });
    timer->start(static_cast<int>(ConnectBackTimeoutMs));
    probe->connectToHost(QHostAddress(what.address), what.port);
}

void TCoordinatorServer::startRelay(const TRelayPairing& pairing)
{
    QTcpSocket* joiner = m_sockets.value(pairing.joiner);
    QTcpSocket* host = m_sockets.value(pairing.host);
    auto pair = std::make_shared<TPair>();
    pair->ids = pairing;
    pair->joiner.socket = joiner;
    pair->host.socket = host;
    pair->lastActivityMs = now();
    pair->retry = new QTimer();
    pair->retry->setSingleShot(true);
    m_pairs.insert(pairing.joiner, pair);
    m_pairOf.insert(pairing.joiner, pairing.joiner);
    m_pairOf.insert(pairing.host, pairing.joiner);
    if (joiner == nullptr || host == nullptr) {
        endPair(pairing.joiner);
        return;
    }
    TPair* p = pair.get();
    connect(pair->retry, &QTimer::timeout, this, [this, p] { pump(*p); });
    for (QTcpSocket* socket : {joiner, host}) {
        socket->setReadBufferSize(RelayBufferBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, p] { pump(*p); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, p] { pump(*p); });
    }
    emit logLine(QStringLiteral("relay %1: %2 with %3")
                     .arg(pairing.joiner)
                     .arg(coordinatorAddressText(joiner->peerAddress()), coordinatorAddressText(host->peerAddress())));
    pump(*p);
}

bool TCoordinatorServer::copy(TSide& from, TSide& to, std::int64_t nowMs, std::int64_t& waitMs)
{
    const qint64 waiting = from.socket->bytesAvailable();
    if (waiting <= 0)
        return false;
    const qint64 room = RelayBufferBytes - to.socket->bytesToWrite();
    const qint64 allowed = from.budget.available(nowMs);
    const qint64 n = std::min({waiting, room, allowed});
    if (n > 0) {
        to.socket->write(from.socket->read(n));
        from.budget.spend(n);
    }
    if (from.socket->bytesAvailable() == 0 || room - n <= 0)
        return false; // all copied, or the receiver's bytesWritten brings the rest
    waitMs = std::max<std::int64_t>(1, from.budget.waitMsFor(from.socket->bytesAvailable(), nowMs));
    return true;
}

void TCoordinatorServer::pump(TPair& pair)
{
    if (pair.joiner.socket.isNull() || pair.host.socket.isNull())
        return;
    const std::int64_t t = now();
    const qint64 before = pair.joiner.socket->bytesAvailable() + pair.host.socket->bytesAvailable();
    std::int64_t waitMs = 0;
    const bool joinerWaits = copy(pair.joiner, pair.host, t, waitMs);
    std::int64_t otherWait = 0;
    const bool hostWaits = copy(pair.host, pair.joiner, t, otherWait);
    if (pair.joiner.socket->bytesAvailable() + pair.host.socket->bytesAvailable() != before)
        pair.lastActivityMs = t;
    if (joinerWaits || hostWaits) {
        const std::int64_t wait = joinerWaits && hostWaits ? std::min(waitMs, otherWait) : joinerWaits ? waitMs : otherWait;
        if (!pair.retry->isActive())
            pair.retry->start(static_cast<int>(wait));
    }
}

void TCoordinatorServer::endPair(TCoordinatorConnection key)
{
    const std::shared_ptr<TPair> pair = m_pairs.take(key);
    if (!pair)
        return;
    m_pairOf.remove(pair->ids.joiner);
    m_pairOf.remove(pair->ids.host);
    delete pair->retry;
    pair->retry = nullptr;
    // What one side sent last still goes to the other before it sees the end.
    for (TSide* side : {&pair->joiner, &pair->host}) {
        if (!side->socket.isNull() && side->socket->bytesAvailable() > 0) {
            TSide* other = side == &pair->joiner ? &pair->host : &pair->joiner;
            if (!other->socket.isNull())
                other->socket->write(side->socket->readAll());
        }
    }
    closeConnection(pair->ids.joiner);
    closeConnection(pair->ids.host);
    carryOut(m_rules.relayPairEnded(pair->ids, now()));
}

void TCoordinatorServer::sweepIdlePairs()
{
    const std::int64_t t = now();
    QList<TCoordinatorConnection> idle;
    for (auto it = m_pairs.cbegin(); it != m_pairs.cend(); ++it)
        if (t - it.value()->lastActivityMs >= RelayIdleMs)
            idle.append(it.key());
    for (const TCoordinatorConnection key : idle)
        endPair(key);
}

} // namespace krachberg
