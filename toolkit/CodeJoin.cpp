/*
 * Carries one join over a chain of short-lived sockets until a connected one is handed to joined
 * or a German reason to failed. The first lookup leads to the direct address or, when it brings a
 * ticket, straight to the relay; a direct attempt that errors or times out leads to a second
 * lookup with wantRelay set. m_step names the current stage, m_socket holds the one connection in
 * use, and the single m_deadline is restarted for each stage. The callbacks are called unchecked,
 * so the creator must set all three.
 */
#include "toolkit/CodeJoin.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace krachberg {

namespace {

// These complete the receiver's sentence: TClientSocket puts "Verbunden " in front, which gives
// "Verbunden direkt".
const QString ByRelay = QStringLiteral("über die Weiterleitung");
const QString Direct = QStringLiteral("direkt");

} // namespace

QString codeJoinFailureText(TCoordinationError error)
{
    // There is no default, so that a compiler that checks enum switches can point out a new
    // enumerator. Bad leaves the switch for the general sentence at the end.
    switch (error) {
    case TCoordinationError::Unknown:
        return QStringLiteral("Unbekannter Einladungscode");
    case TCoordinationError::Gone:
        return QStringLiteral("Der Gastgeber ist nicht mehr da");
    case TCoordinationError::Busy:
        return QStringLiteral("Zu viele Anfragen an die Vermittlung, bitte später noch einmal");
    case TCoordinationError::Full:
        return QStringLiteral("Die Vermittlung ist voll, bitte später noch einmal");
    case TCoordinationError::Ticket:
        return QStringLiteral("Die Weiterleitung hat die Verbindung abgelehnt");
    case TCoordinationError::Version:
        return QStringLiteral("Die Vermittlung spricht eine andere Version");
    case TCoordinationError::Bad:
        break;
    }
    return QStringLiteral("Die Vermittlung hat die Anfrage nicht verstanden");
}

TCodeJoin::TCodeJoin(const TCodeInvitation& invitation, const QString& coordinatorHost, std::uint16_t coordinatorPort,
                     TCallbacks callbacks)
    : m_invitation(invitation),
      m_coordinatorHost(coordinatorHost),
      m_coordinatorPort(coordinatorPort),
      m_callbacks(std::move(callbacks))
{
    m_deadline.setSingleShot(true);
    // The timer is its own context object, because this class is no QObject. Only a direct attempt
    // that runs out goes on instead of failing: with 10 s for the first lookup, 3 s for the direct
    // address and 10 s for the second lookup, up to 23 s can pass before the relay stage begins.
    QObject::connect(&m_deadline, &QTimer::timeout, &m_deadline, [this] {
        switch (m_step) {
        case TStep::LookupDirect:
        case TStep::LookupRelay:
            fail(QStringLiteral("Die Vermittlung antwortet nicht"));
            return;
        case TStep::Direct:
            lookup(true);
            return;
        case TStep::Relay:
            fail(QStringLiteral("Der Gastgeber ist nicht mehr da"));
            return;
        case TStep::Done:
            return;
        }
    });
}

TCodeJoin::~TCodeJoin()
{
    dropSocket();
}

void TCodeJoin::start()
{
    // This failure reaches the callback before start returns.
    if (m_coordinatorHost.isEmpty()) {
        fail(QStringLiteral("Für einen Einladungscode fehlt die Vermittlung"));
        return;
    }
    lookup(false);
}

QTcpSocket* TCodeJoin::newSocket()
{
    // The new socket has no parent: it belongs to this join until dropSocket deletes it or joined
    // passes it on. The fresh reader keeps half a line of the previous connection from running
    // into the first line of this one.
    dropSocket();
    m_reader = TLineReader();
    auto* socket = new QTcpSocket();
    socket->setProxy(QNetworkProxy::NoProxy);
    m_socket = socket;
    return socket;
}

void TCodeJoin::dropSocket()
{
    if (!m_socket)
        return;
    // Disconnected first, so that abort cannot call back into the handlers here. Deleted later,
    // because this often runs inside a handler of that very socket.
    m_socket->disconnect();
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void TCodeJoin::lookup(bool wantRelay)
{
    m_step = wantRelay ? TStep::LookupRelay : TStep::LookupDirect;
    m_callbacks.progress(QStringLiteral("Verbinde über die Vermittlung ..."));
    QTcpSocket* socket = newSocket();
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, this, wantRelay] {
        socket->write(coordinationLine(TJoinRequest{m_invitation.code, wantRelay}));
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        m_reader.append(socket->readAll());
        // lineArrived may replace or drop the socket and reset m_reader, so both conditions are
        // checked again before each line; lines left over from a finished lookup are not read.
        while (m_socket == socket && (m_step == TStep::LookupDirect || m_step == TStep::LookupRelay)) {
            const std::optional<QByteArray> line = m_reader.nextLine();
            if (!line)
                break;
            lineArrived(*line);
        }
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket] {
        if (m_socket != socket)
            return;
        // An answer ends with the coordinator closing; only a connection that brought none failed.
        fail(QStringLiteral("Die Vermittlung ist nicht erreichbar"));
    });
    m_deadline.start(LookupMs);
    const QHostAddress literal(m_coordinatorHost);
    if (!literal.isNull())
        socket->connectToHost(literal, m_coordinatorPort);
    else
        socket->connectToHost(m_coordinatorHost, m_coordinatorPort);
}

void TCodeJoin::lineArrived(const QByteArray& line)
{
    const std::optional<TFromCoordinator> message = parseFromCoordinator(line);
    if (!message) {
        fail(codeJoinFailureText(TCoordinationError::Bad));
        return;
    }
    // The kind of answer decides, not the stage: a ticket that comes on the first lookup skips the
    // direct attempt.
    if (const auto* direct = std::get_if<TDirectAnswer>(&*message)) {
        tryDirect(*direct);
        return;
    }
    if (const auto* ticket = std::get_if<TTicketAnswer>(&*message)) {
        relay(ticket->ticket);
        return;
    }
    if (const auto* failure = std::get_if<TCoordinationFailure>(&*message)) {
        fail(codeJoinFailureText(failure->error));
        return;
    }
    fail(codeJoinFailureText(TCoordinationError::Bad));
}

void TCodeJoin::tryDirect(const TDirectAnswer& where)
{
    m_step = TStep::Direct;
    m_callbacks.progress(QStringLiteral("Verbinde direkt ..."));
    QTcpSocket* socket = newSocket();
    QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket] {
        m_step = TStep::Done;
        m_deadline.stop();
        // From here the socket is the receiver's: its handlers are cut off, and with m_socket
        // cleared neither dropSocket nor the destructor can touch it.
        socket->disconnect();
        m_socket = nullptr;
        m_callbacks.joined(socket, Direct);
    });
    // A refused address moves on at once, without waiting out DirectTryMs. The lookup is queued
    // because it drops this socket, whose handler is still running; with m_deadline as context the
    // call is discarded if the join is destroyed first.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket] {
        if (m_socket == socket && m_step == TStep::Direct)
            QMetaObject::invokeMethod(&m_deadline, [this] { lookup(true); }, Qt::QueuedConnection);
    });
    // Restarting replaces what is left of the lookup's deadline.
    m_deadline.start(DirectTryMs);
    socket->connectToHost(QHostAddress(where.address), where.port);
}

void TCodeJoin::relay(const QByteArray& ticket)
{
    m_step = TStep::Relay;
    m_callbacks.progress(QStringLiteral("Verbinde über die Weiterleitung ..."));
    QTcpSocket* socket = newSocket();
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [socket, ticket] { socket->write(coordinationLine(TRelayHello{ticket})); });
    // Line by line up to "PAIRED": what follows it is the host's and stays in the socket.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (m_socket != socket || m_step != TStep::Relay)
            return;
        // Nothing is taken out of the socket until a whole line is there. A peer that sends
        // MaxCoordinationLineBytes without a line end is given up on, not buffered further.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() >= MaxCoordinationLineBytes)
                fail(codeJoinFailureText(TCoordinationError::Bad));
            return;
        }
        // m_reader is not used here: it would swallow host bytes that arrive together with the
        // pairing line. chopped removes the line feed.
        const QByteArray line = socket->readLine(MaxCoordinationLineBytes).chopped(1);
        const std::optional<TFromCoordinator> message = parseFromCoordinator(line);
        if (message && std::holds_alternative<TPaired>(*message)) {
            m_step = TStep::Done;
            m_deadline.stop();
            socket->disconnect();
            m_socket = nullptr;
            m_callbacks.joined(socket, ByRelay);
            return;
        }
        const auto* failure = message ? std::get_if<TCoordinationFailure>(&*message) : nullptr;
        fail(codeJoinFailureText(failure != nullptr ? failure->error : TCoordinationError::Bad));
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket] {
        if (m_socket != socket || m_step != TStep::Relay)
            return;
        // A refusal comes as a line before the close; read it first.
        if (socket->canReadLine())
            return;
        fail(QStringLiteral("Die Weiterleitung ist nicht erreichbar"));
    });
    m_deadline.start(RelayMs);
    const QHostAddress literal(m_coordinatorHost);
    if (!literal.isNull())
        socket->connectToHost(literal, m_coordinatorPort);
    else
        socket->connectToHost(m_coordinatorHost, m_coordinatorPort);
}

void TCodeJoin::fail(const QString& why)
{
    // Done is set before the callback, so a join ends once, with either joined or failed. The
    // owner must not destroy the join inside failed, since the read loop in lookup still looks at
    // m_socket afterwards; TClientSocket queues that step.
    if (m_step == TStep::Done)
        return;
    m_step = TStep::Done;
    m_deadline.stop();
    dropSocket();
    m_callbacks.failed(why);
}

} // namespace krachberg
