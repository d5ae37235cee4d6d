/*
 * Registers the host's game with a coordinator over TCP, so that players can join by code, and
 * keeps that registration alive. start leads to connectNow, which sends the registration; the
 * lines that come back go to lineArrived, which stores the code, reports reachability or opens a
 * relay connection. Failures of the main connection end in failed, which drops the socket and
 * starts the retry timer that leads back to connectNow. m_registered gates heartbeats, code and
 * link, while m_claim outlives a lost connection. Relay connections have sockets of their own and
 * leave that state alone.
 */
#include "host/CoordinatorLink.h"

#include "host/Host.h"
#include "host/Limits.h"
#include "toolkit/HostAndPort.h"
#include "toolkit/KeepAlive.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace krachberg {

namespace {

// How long connecting to the coordinator may take before it counts as unreachable.
constexpr int CoordinatorConnectMs = 10000;

QString refusalText(TCoordinationError error)
{
    switch (error) {
    case TCoordinationError::Version:
        return QStringLiteral("Die Vermittlung spricht eine andere Version");
    case TCoordinationError::Busy:
        return QStringLiteral("Die Vermittlung nimmt von dieser Adresse keine weiteren Spiele an");
    case TCoordinationError::Full:
        return QStringLiteral("Die Vermittlung ist voll");
    case TCoordinationError::Bad:
    case TCoordinationError::Unknown:
    case TCoordinationError::Ticket:
    case TCoordinationError::Gone:
        break;
    }
    return QStringLiteral("Die Vermittlung hat die Anmeldung abgelehnt");
}

void connectTo(QTcpSocket& socket, const QString& host, std::uint16_t port)
{
    // Otherwise an application-wide proxy would apply to this socket.
    socket.setProxy(QNetworkProxy::NoProxy);
    const QHostAddress literal(host);
    // A numeric address connects without a name lookup; other text is resolved as a host name.
    if (!literal.isNull())
        socket.connectToHost(literal, port);
    else
        socket.connectToHost(host, port);
}

} // namespace

TCoordinatorLink::TCoordinatorLink(THost& host, std::function<TGameAnnouncement()> game, const QString& coordinator,
                                   bool isPublic)
    : m_host(host), m_game(std::move(game)), m_isPublic(isPublic)
{
    if (const std::optional<THostAndPort> where = parseHostAndPort(coordinator, DefaultCoordinatorPort)) {
        m_coordinatorHost = where->host;
        m_coordinatorPort = where->port;
        m_valid = true;
    }
    m_heartbeat.setInterval(static_cast<int>(HeartbeatIntervalMs));
    QObject::connect(&m_heartbeat, &QTimer::timeout, &m_heartbeat, [this] {
        if (m_socket && m_registered)
            m_socket->write(coordinationLine(heartbeat()));
    });
    m_changedBeat.setSingleShot(true);
    QObject::connect(&m_changedBeat, &QTimer::timeout, &m_changedBeat, [this] {
        if (m_socket && m_registered)
            m_socket->write(coordinationLine(heartbeat()));
    });
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, &m_retry, [this] { connectNow(); });
}

TCoordinatorLink::~TCoordinatorLink()
{
    if (m_socket) {
        // Without this, abort could still call the handlers, which use a link already being
        // destroyed.
        m_socket->disconnect();
        m_socket->abort();
        delete m_socket;
    }
}

void TCoordinatorLink::start()
{
    if (!m_valid) {
        say(QStringLiteral("Vermittlung: keine Adresse, die sich lesen lässt; das Spiel läuft im LAN weiter"));
        return;
    }
    connectNow();
}

void TCoordinatorLink::gameChanged()
{
    // The first change starts the wait and later ones do not restart it, so a stream of changes
    // cannot put the beat off for ever. heartbeat reads the figures when the timer fires, so one
    // line carries them all.
    if (m_registered && !m_changedBeat.isActive())
        m_changedBeat.start(ChangedBeatMs);
}

QString TCoordinatorLink::code() const
{
    return m_claim && m_registered ? formatInvitationCode(m_claim->code) : QString();
}

QString TCoordinatorLink::invitationLink() const
{
    if (!m_claim || !m_registered)
        return {};
    return codeInvitationLink(m_claim->code, m_coordinatorHost, m_coordinatorPort);
}

THeartbeat TCoordinatorLink::heartbeat() const
{
    const TGameAnnouncement g = m_game();
    return THeartbeat{g.players, g.free, g.running};
}

void TCoordinatorLink::connectNow()
{
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
        m_socket->deleteLater();
    }
    // The start of a line left over from the old connection must not be joined to the new one's
    // bytes.
    m_reader = TLineReader();
    m_registered = false;
    auto* socket = new QTcpSocket();
    m_socket = socket;
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    QObject::connect(timeout, &QTimer::timeout, socket, [this] {
        failed(QStringLiteral("Die Vermittlung %1 antwortet nicht").arg(joinHostAndPort(m_coordinatorHost, m_coordinatorPort)));
    });
    QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket, timeout] {
        timeout->stop();
        enableKeepAlive(socket->socketDescriptor());
        const TGameAnnouncement g = m_game();
        // m_claim is empty until a code has been given; after a lost connection it presents the
        // earlier code and key again.
        socket->write(coordinationLine(THostRegistration{
            m_host.port(), m_isPublic, m_claim, TListedGameInfo{g.gameMode, g.players, g.free, g.running, g.name}}));
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        m_reader.append(socket->readAll());
        // lineArrived may call failed, which sets m_socket to null; then no further line may be
        // handled, and the overflow check below must not fail a second time.
        while (m_socket == socket) {
            const std::optional<QByteArray> line = m_reader.nextLine();
            if (!line)
                break;
            lineArrived(*line);
        }
        if (m_socket == socket && m_reader.overflowed())
            failed(QStringLiteral("Die Vermittlung sendet Unlesbares"));
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket] {
        if (m_socket != socket)
            return;
        failed(m_registered ? QStringLiteral("Die Verbindung zur Vermittlung ist abgebrochen")
                            : QStringLiteral("Die Vermittlung %1 ist nicht erreichbar (%2)")
                                  .arg(joinHostAndPort(m_coordinatorHost, m_coordinatorPort), socket->errorString()));
    });
    timeout->start(CoordinatorConnectMs);
    connectTo(*socket, m_coordinatorHost, m_coordinatorPort);
}

void TCoordinatorLink::lineArrived(const QByteArray& line)
{
    const std::optional<TFromCoordinator> message = parseFromCoordinator(line);
    if (!message) {
        failed(QStringLiteral("Die Vermittlung sendet Unlesbares"));
        return;
    }
    if (const auto* given = std::get_if<TCodeGiven>(&*message)) {
        // Kept for the next registration. Clearing m_lastFailure below lets the same failure be
        // reported again after this success.
        m_claim = TCodeClaim{given->code, given->key};
        m_registered = true;
        m_lastFailure.clear();
        m_heartbeat.start();
        say(QStringLiteral("Einladungscode: %1").arg(formatInvitationCode(given->code)));
        if (m_codeSink)
            m_codeSink(formatInvitationCode(given->code));
        return;
    }
    if (const auto* reach = std::get_if<TReachability>(&*message)) {
        m_direct = reach->direct;
        say(reach->direct ? QStringLiteral("Mitspieler aus dem Internet kommen direkt")
                          : QStringLiteral("Mitspieler aus dem Internet kommen über die Weiterleitung"));
        return;
    }
    if (const auto* relay = std::get_if<TRelayRequest>(&*message)) {
        openRelay(*relay);
        return;
    }
    if (const auto* failure = std::get_if<TCoordinationFailure>(&*message)) {
        failed(refusalText(failure->error));
        return;
    }
    failed(QStringLiteral("Die Vermittlung sendet Unerwartetes"));
}

void TCoordinatorLink::failed(const QString& why)
{
    if (m_socket) {
        // Disconnecting first keeps abort from re-entering failed through the error handler.
        // deleteLater is needed because failed may be running inside one of this socket's own
        // signals.
        m_socket->disconnect();
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // Read before the reset, so that the sink gets the empty code only if a code was in force.
    const bool hadCode = m_registered;
    m_registered = false;
    m_heartbeat.stop();
    if (hadCode && m_codeSink)
        m_codeSink(QString());
    // Retries that fail with the same text stay quiet: the first is reported, the next ones are
    // not until the text changes or a code arrives.
    if (why != m_lastFailure)
        say(why + QStringLiteral("; das Spiel läuft im LAN weiter"));
    m_lastFailure = why;
    m_retry.start(static_cast<int>(CoordinatorRetryMs));
}

void TCoordinatorLink::openRelay(const TRelayRequest& request)
{
    const QHostAddress player(request.joiner);
    // The request is dropped without an answer when the joiner's address does not parse, too many
    // relays are waiting, or the host has neither a free slot nor a place for a returning player.
    if (player.isNull() || m_relaysWaiting >= MaxRelayJoinsWaiting || (!m_host.slotFree() && !m_host.placeToReturn()))
        return;
    ++m_relaysWaiting;
    auto* socket = new QTcpSocket();
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    // Shared by this socket's handlers to mark the attempt as settled: m_relaysWaiting falls once,
    // whichever of timeout, error or answer comes first, and a later error on an adopted socket
    // makes giveUp return at once.
    auto* done = new bool(false);
    const auto giveUp = [this, socket, done] {
        if (*done)
            return;
        *done = true;
        --m_relaysWaiting;
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    };
    QObject::connect(socket, &QObject::destroyed, [done] { delete done; });
    QObject::connect(timeout, &QTimer::timeout, socket, giveUp);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, giveUp);
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [socket, ticket = request.ticket] { socket->write(coordinationLine(TRelayHello{ticket})); });
    // Line by line up to "PAIRED": what follows it is the player's and stays in the socket.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, timeout, done, player, giveUp] {
        if (*done)
            return;
        // A partial line stays in the socket until its end arrives; one that reaches the limit
        // without an end gives the attempt up.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() >= MaxCoordinationLineBytes)
                giveUp();
            return;
        }
        const QByteArray line = socket->readLine(MaxCoordinationLineBytes).chopped(1);
        const std::optional<TFromCoordinator> message = parseFromCoordinator(line);
        if (!message || !std::holds_alternative<TPaired>(*message)) {
            giveUp();
            return;
        }
        *done = true;
        --m_relaysWaiting;
        timeout->stop();
        delete timeout;
        // The joiner's address goes along because the socket's own peer is the coordinator, not
        // the player.
        m_host.adoptRelayed(socket, player);
    });
    // This limit covers both connecting and the wait for the pairing, while the main connection's
    // timer stops on connected.
    timeout->start(static_cast<int>(RelayPairWaitMs));
    connectTo(*socket, m_coordinatorHost, m_coordinatorPort);
}

void TCoordinatorLink::say(const QString& line)
{
    if (m_status)
        m_status(line);
}

} // namespace krachberg
