/*
 * Connects the socket's events and one timer to the session, which answers with a TSessionOutput
 * that carryOut puts into effect. Socket events, timer wake-ups and most commands take this path,
 * stamped with now(). Each output also settles when the timer fires next, so an output that is
 * dropped would lose its sends and leave an outdated wake-up.
 */
#include "host/Host.h"

#include "toolkit/ErrorReport.h"
#include "toolkit/KeepAlive.h"

#include <QNetworkInterface>

#include <algorithm>
#include <limits>

namespace krachberg {

static_assert(UnacknowledgedWelcomeMs >= DeadPeerLimitMs + WelcomeAnswerMs,
              "a welcome that TCP still carries is given up only after TCP itself gives up");

// The member that emits a signal is also the context of its connection, so no handler runs once
// that member is gone.
THost::THost(TSurface* paintBox, THostView* view, std::optional<std::uint32_t> seed)
    : m_session(TRandom(seed.value_or(clockSeed()))), m_paintBox(paintBox), m_view(view)
{
    // The timer fires once; the carryOut that follows arms it again if the session names another
    // deadline.
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_wake, &QTimer::timeout, &m_wake, [this] { carryOut(m_session.timePassed(now())); });
    QObject::connect(&m_ss, &TServerSocket::clientConnect, &m_ss, [this](TConnectionId id) {
        carryOut(m_session.connectionOpened(id, m_ss.localAddress(id), m_ss.peerAddress(id), now()));
    });
    QObject::connect(&m_ss, &TServerSocket::clientRead, &m_ss, [this](TConnectionId id, const QByteArray& bytes) {
        // A read as long as the socket reads at most stopped there: the rest is waiting.
        carryOut(m_session.bytesRead(id, bytes, now(), bytes.size() >= TServerSocket::ReadBufferCap));
    });
    QObject::connect(&m_ss, &TServerSocket::clientDisconnect, &m_ss,
                     [this](TConnectionId id) { carryOut(m_session.connectionClosed(id, now())); });
    QObject::connect(&m_ss, &TServerSocket::acknowledged, &m_ss,
                     [this](TConnectionId id) { carryOut(m_session.welcomeAcknowledged(id, now())); });
    QObject::connect(&m_ss, &TServerSocket::acceptFailed, &m_ss, [this](const QString& reason) {
        log(QStringLiteral("accept failed: %1; accepting again as soon as it works").arg(reason));
    });
}

// Being steady, this time does not jump when the system's clock is set, so deadlines and recorded
// times keep their distances.
TSessionTime THost::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_epoch)
        .count();
}

void THost::setTurnTime(std::int32_t seconds)
{
    carryOut(m_session.setTurnTime(seconds, now()));
}

void THost::setRejoinTime(std::int32_t seconds)
{
    carryOut(m_session.setRejoinTime(seconds, now()));
}

void THost::setMaxPerAddress(std::int32_t connections)
{
    m_session.setMaxPerAddress(connections);
}

// When listening fails, the session has its new game mode and landscape but never hears
// hostingStarted; a further call runs all steps again.
QString THost::startHosting(quint16 port, const QHostAddress& address, TGameMode gameMode)
{
    m_session.startHosting(gameMode);
    draw(m_session.spiel());
    if (!m_ss.listen(address, port))
        return m_ss.listenErrorText();
    // Connections from these come from this machine: its own windows and computer players.
    QStringList own;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        own.append(peerAddressText(a));
    m_session.setOwnAddresses(own);
    // The port is read back from the socket, since the argument may be 0.
    carryOut(m_session.hostingStarted(m_ss.port(), now()));
    return {};
}

void THost::newLandscape()
{
    carryOut(m_session.newLandscape(now()));
}

void THost::stopHosting()
{
    m_ss.stop();
    m_session.hostingStopped();
}

void THost::adoptRelayed(QTcpSocket* socket, const QHostAddress& player)
{
    if (!m_ss.isListening()) {
        // This cuts the socket's signal connections, not the network connection, so abort reaches
        // no handler; deleteLater allows a call from within one of the socket's own signals.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        return;
    }
    m_ss.adoptConnected(socket, player);
}

// The order counts: sends go to the socket before closes, so a last message to a connection is
// handed over before that connection is closed. Optional fields left unset mean no change for the
// view.
void THost::carryOut(TSessionOutput output)
{
    for (const QString& line : output.logLines)
        log(line);
    for (const TSend& send : output.sends)
        m_ss.send(send.connection, send.bytes);
    record(output);
    for (const TConnectionId connection : output.closes)
        m_ss.close(connection);
    // After the sends: the welcome is among what has to be acknowledged.
    for (const TConnectionId connection : output.watchAcknowledged)
        m_ss.watchAcknowledged(connection);
    if (output.battlefield)
        draw(*output.battlefield);
    if (m_view != nullptr) {
        if (output.clients)
            m_view->showClients(*output.clients);
        if (output.slotFree)
            m_view->setSlotFree(*output.slotFree);
        if (output.neueLandschaftEnabled)
            m_view->setNeueLandschaftEnabled(*output.neueLandschaftEnabled);
    }
    for (const QString& error : output.errors)
        reportError(error);
    if (!output.nextWakeMs) {
        // Without this, a deadline from an earlier output would still fire.
        m_wake.stop();
        return;
    }
    // A deadline of a day at most (MaxTurnTimeS) fits the timer's int.
    const TSessionTime wait = std::clamp<TSessionTime>(*output.nextWakeMs - now(), 0,
                                                       std::numeric_limits<int>::max());
    m_wake.start(static_cast<int>(wait));
}

void THost::draw(const TSpiel& battlefield)
{
    if (m_paintBox == nullptr)
        return;
    // Drawing works on a copy, so the session's own battlefield never gets the paint box.
    TSpiel shown = battlefield;
    shown.PaintBox = m_paintBox;
    shown.Draw(0);
}

// Merges messages and game marks into one sequence; a mark at k comes before message k. With three
// messages, a start at 1 and an end at 3, the recorder gets message 0, the start, messages 1 and
// 2, then the end. The marks must be in ascending order, as mark only moves forward.
void THost::record(const TSessionOutput& output)
{
    if (m_recorder == nullptr)
        return;
    const TSessionTime at = now();
    std::size_t mark = 0;
    // The loop runs one step past the last message, so that a mark behind all of them is still
    // told.
    for (std::size_t k = 0; k <= output.toAll.size(); ++k) {
        for (; mark < output.gameMarks.size() && output.gameMarks[mark].at == k; ++mark) {
            if (output.gameMarks[mark].start)
                m_recorder->gameStarted(at);
            else
                m_recorder->gameEnded(at);
        }
        if (k < output.toAll.size())
            m_recorder->sentToAll(at, output.toAll[k]);
    }
}

// Without a view the line is dropped.
void THost::log(const QString& line)
{
    if (m_view != nullptr)
        m_view->logEvent(line);
}

} // namespace krachberg
