#include "host/Host.h"

#include "protocol/Convert.h"
#include "protocol/Messages.h"
#include "protocol/PlayerFraming.h"
#include "protocol/Wire.h"
#include "toolkit/ErrorReport.h"

#include <QTimer>

namespace krachberg {

namespace {

QByteArray stateMessage(std::int32_t code, const TSpiel& spiel)
{
    const std::string state = spiel.StateToString();
    return hostMessage(code, QByteArrayView(state.data(), static_cast<qsizetype>(state.size())));
}

QString restText(const TImpact& impact)
{
    const QString rest = QStringLiteral("came to rest at %1,%2 after %3 steps")
                             .arg(impact.X, 0, 'f', 2)
                             .arg(impact.Y, 0, 'f', 2)
                             .arg(impact.Steps);
    if (impact.Column < 0)
        return rest + QStringLiteral(" beside the field");
    return rest + QStringLiteral(", crater at column %1").arg(impact.Column);
}

} // namespace

THost::THost(TSurface* paintBox, THostView* view)
    : m_spiel(paintBox), m_view(view),
      m_turnClock([this](std::int32_t slot) { runHandler([&] { turnWarning(slot); }); },
                  [this](std::int32_t slot) { runHandler([&] { turnTimeOut(slot); }); })
{
    QObject::connect(&m_ss, &TServerSocket::clientConnect, &m_ss,
                     [this](TConnectionId id) { ssClientConnect(m_ss.connection(id)); });
    QObject::connect(&m_ss, &TServerSocket::clientRead, &m_ss,
                     [this](TConnectionId id, const QByteArray& message) {
                         ssClientRead(m_ss.connection(id), message);
                     });
    QObject::connect(&m_ss, &TServerSocket::clientDisconnect, &m_ss,
                     [this](TConnectionId id) { ssClientDisconnect(m_ss.connection(id)); });
    QObject::connect(&m_ss, &TServerSocket::acceptFailed, &m_ss, [this](const QString& reason) {
        log(QStringLiteral("accept failed: %1; accepting again as soon as it works").arg(reason));
    });
}

void THost::setTurnTime(std::int32_t seconds)
{
    m_turnClock.setLimit(seconds);
    if (!m_turnClock.isOn())
        m_turnClock.stop();
}

QString THost::startHosting(quint16 port, const QHostAddress& address, TGameMode gameMode)
{
    m_spiel.NewLandscape();
    m_spiel.GameMode = gameMode;
    m_spiel.Draw(0);
    return listen(port, address);
}

void THost::newLandscape()
{
    m_spiel.NewLandscape();
    m_spiel.Draw(0);
    sendStateToAll(HostCode::NewLandscape);
}

bool THost::slotFree() const
{
    return m_ss.isListening() && mayOpenPlayerWindow();
}

bool THost::mayOpenPlayerWindow() const
{
    return m_clients.Count < ClientCapacity;
}

QString THost::listen(quint16 port, const QHostAddress& address)
{
    if (!m_ss.listen(address, port))
        return m_ss.listenErrorText();
    log(QStringLiteral("listening on port %1").arg(m_ss.port()));
    showClients();
    return {};
}

void THost::sendToAll(QByteArrayView message)
{
    const std::int32_t count = m_clients.Count;
    for (std::int32_t k = 1; k <= count; ++k)
        m_clients.Items[k].Socket.send(message);
}

void THost::sendStateToAll(std::int32_t code)
{
    const std::int32_t count = m_clients.Count;
    for (std::int32_t k = 1; k <= count; ++k)
        m_clients.Items[k].Socket.send(stateMessage(code, m_spiel));
}

void THost::ssClientConnect(const TServerConnection& Socket)
{
    const std::int32_t slot = m_spiel.AddPlayer();
    if (m_gameRunning && slot != -1)
        m_spiel.Players[slot].Damage = OutDamage;
    const QString address = Socket.localAddress();
    const std::int32_t id = m_clients.Add(address, QString(), Socket, slot);
    const std::int32_t welcome = !m_gameRunning ? HostCode::Welcome : HostCode::WelcomeRunning;
    Socket.send(hostMessage(welcome, welcomePayload(id, slot)));
    showClients();
    if (id == -1) {
        // The player side cannot take part with this welcome, and an open connection that
        // is not registered would only be noise.
        log(QStringLiteral("connection %1: slot %2, address %3, host full, closed")
                .arg(id)
                .arg(slot)
                .arg(address));
        Socket.close();
        return;
    }
    log(QStringLiteral("connection %1: slot %2, address %3").arg(id).arg(slot).arg(address));
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, connection = Socket.id()] {
        runHandler([&] { silentConnection(id, connection); });
    });
    timer->start(WelcomeAnswerMs);
    m_unanswered[id] = std::move(timer);
}

void THost::ssClientRead(const TServerConnection& Socket, const QByteArray& message)
{
    // Each message is a handling of its own: one that fails leaves the next one be.
    const QList<QByteArray> messages = splitPlayerMessages(message, m_clients.idOf(Socket));
    for (const QByteArray& m : messages)
        runHandler([&] { handleMessage(Socket, m); });
}

void THost::ssClientDisconnect(const TServerConnection& Socket)
{
    const std::int32_t id = m_clients.idOf(Socket);
    log(QStringLiteral("disconnect %1").arg(id));
    if (id < 0) {
        showClients();
        return;
    }
    // A player whose connection ended without a leave message is gone all the same; keeping
    // it would hold its slot for good and stall a take-turns game at its turn.
    leave(id);
}

void THost::handleMessage(const TServerConnection& Socket, const QByteArray& message)
{
    const TPlayerMessage m = parsePlayerMessage(message);
    if (!(m_clients.SocketOf(m.id) == Socket))
        return;
    switch (m.code) {
    case PlayerCode::NickName:
        nickName(m.id, m.payload, false);
        return;
    case PlayerCode::NickNameRunning:
        nickName(m.id, m.payload, true);
        return;
    case PlayerCode::Start:
        start(m.id, m.payload);
        return;
    case PlayerCode::Shot:
        shot(m.id, m.payload);
        return;
    case PlayerCode::Chat:
        log(QStringLiteral("chat %1: %2").arg(m.id).arg(fromWire(m.payload)));
        sendToAll(hostMessage(HostCode::Chat, m.payload));
        return;
    case PlayerCode::Leave:
        leave(m.id);
        return;
    }
}

void THost::nickName(std::int32_t id, const QByteArray& payload, bool running)
{
    m_unanswered.erase(id);
    m_clients.SetNickName(id, fromWire(payload));
    log(QStringLiteral("nick name %1: %2").arg(id).arg(fromWire(payload)));
    showClients();
    if (running)
        return;
    if (m_clients.Count >= 2) {
        sendStateToAll(HostCode::InviteToStart);
        return;
    }
    m_clients.SocketOf(id).send(stateMessage(HostCode::WaitForPlayers, m_spiel));
}

void THost::start(std::int32_t id, const QByteArray& payload)
{
    std::int32_t slot = 0;
    if (m_spiel.GameMode == TGameMode::TakeTurns) {
        slot = StrToInt(payload);
        if (slot != m_clients.PlayerOf(id))
            return;
    }
    m_gameRunning = true;
    setNeueLandschaftEnabled(false);
    m_spiel.Turn = slot;
    m_spiel.ResetRound();
    log(QStringLiteral("start %1: turn %2").arg(id).arg(m_spiel.Turn));
    sendStateToAll(HostCode::NextMove);
    // After the state: a player side that takes one read as one message and gets both in one
    // read still sees the start.
    if (turnClockRules())
        sendHostChat(turnTimeAnnouncement(m_turnClock.limit()));
    planTurnClock(true);
}

void THost::shot(std::int32_t id, const QByteArray& payload)
{
    const TShotRequest request = parseShotPayload(payload);
    if (request.slot != m_clients.PlayerOf(id))
        return;
    // A shot that comes after its player was skipped would take the next player's turn.
    if (turnClockRules() && request.slot != m_spiel.Turn) {
        log(QStringLiteral("shot %1: slot %2 out of turn, not fired").arg(id).arg(request.slot));
        return;
    }
    if (m_turnClock.slot() == request.slot)
        m_turnClock.stop();
    const TShot shot = MakeShot(request.slot, request.angle, request.speed, m_spiel.Wind);
    const TImpact impact = m_spiel.Fire(shot);
    log(QStringLiteral("shot %1: slot %2, angle %3, speed %4, wind %5: %6")
            .arg(id)
            .arg(shot.Player)
            .arg(shot.Angle)
            .arg(shot.Speed)
            .arg(shot.Wind)
            .arg(restText(impact)));
    if (m_spiel.IsGameOver()) {
        m_spiel.Draw(0);
        log(QStringLiteral("game over"));
        sendStateToAll(HostCode::GameOver);
        endGame(TGameEnd::Shot);
        return;
    }
    m_spiel.NextTurn();
    log(QStringLiteral("next turn: slot %1, wind %2").arg(m_spiel.Turn).arg(m_spiel.Wind));
    m_spiel.Draw(0);
    sendStateToAll(HostCode::NextMove);
    planTurnClock(true);
}

void THost::leave(std::int32_t id)
{
    const std::int32_t slot = m_clients.PlayerOf(id);
    log(QStringLiteral("leave %1: slot %2").arg(id).arg(slot));
    m_unanswered.erase(id);
    if (m_turnClock.slot() == slot)
        m_turnClock.stop();
    if (slot == m_spiel.Turn) {
        m_spiel.NextTurn();
        log(QStringLiteral("next turn: slot %1, wind %2").arg(m_spiel.Turn).arg(m_spiel.Wind));
    }
    m_spiel.Players[slot].Active = false;
    m_clients.Remove(id);
    showClients();

    if (m_clients.Count == 0) {
        endGame(TGameEnd::TooFewPlayers);
        return;
    }
    if (m_clients.Count == 1) {
        // The state still carries the last shot; it is cleared right after.
        m_clients.Items[1].Socket.send(stateMessage(HostCode::WaitForPlayers, m_spiel));
        endGame(TGameEnd::TooFewPlayers);
        return;
    }
    // The two or more left are invited to a new game rather than told of the end.
    if (m_spiel.IsGameOver()) {
        sendStateToAll(HostCode::InviteToStart);
        endGame(TGameEnd::TooFewGuns);
        return;
    }
    sendStateToAll(m_gameRunning ? HostCode::NextMove : HostCode::InviteToStart);
    planTurnClock(false);
}

void THost::endGame(TGameEnd end)
{
    // Late shots of a fire-together game end it again, and a game may end while none runs
    // (a leave before any start): each game counts once.
    if (m_gameRunning && end != TGameEnd::TooFewPlayers)
        sendHostChat(m_score.gameOver(m_spiel, m_clients));
    m_gameRunning = false;
    if (end != TGameEnd::TooFewGuns)
        setNeueLandschaftEnabled(true);
    if (end == TGameEnd::TooFewPlayers)
        m_spiel.LastShot = MakeShot(0, 0, 0, 0);
    m_turnClock.stop();
}

void THost::silentConnection(std::int32_t id, TConnectionId connection)
{
    auto late = m_unanswered.extract(id);
    // The timer is the one whose time-out runs this: it goes once this has returned.
    if (!late.empty())
        late.mapped().release()->deleteLater();
    if (late.empty() || m_clients.SocketOf(id).id() != connection)
        return;
    log(QStringLiteral("connection %1: no answer to the welcome within %2 s, closed")
            .arg(id)
            .arg(WelcomeAnswerMs / 1000));
    leave(id);
}

bool THost::turnClockRules() const
{
    return m_turnClock.isOn() && m_gameRunning && m_spiel.GameMode == TGameMode::TakeTurns;
}

void THost::planTurnClock(bool turnPassed)
{
    if (!turnClockRules() || m_spiel.Turn < 1 || m_spiel.Turn > SlotCount) {
        m_turnClock.stop();
        return;
    }
    if (turnPassed || m_turnClock.slot() != m_spiel.Turn)
        m_turnClock.start(m_spiel.Turn);
}

void THost::turnWarning(std::int32_t slot)
{
    if (!turnClockRules() || m_spiel.Turn != slot)
        return;
    sendHostChat(turnTimeWarning(nickOfSlot(slot), m_turnClock.warningLeftMs()));
}

// The turn passes as it passes from a player who leaves: NextTurn, which changes the wind,
// then the new state to all.
void THost::turnTimeOut(std::int32_t slot)
{
    if (!turnClockRules() || m_spiel.Turn != slot)
        return;
    const QString nick = nickOfSlot(slot);
    log(QStringLiteral("skip: slot %1 (%2), %3 s are over").arg(slot).arg(nick).arg(m_turnClock.limit()));
    m_spiel.NextTurn();
    log(QStringLiteral("next turn: slot %1, wind %2").arg(m_spiel.Turn).arg(m_spiel.Wind));
    m_spiel.Draw(0);
    sendStateToAll(HostCode::NextMove);
    sendHostChat(skipNotice(nick));
    planTurnClock(true);
}

QString THost::nickOfSlot(std::int32_t slot) const
{
    for (std::int32_t k = 1; k <= m_clients.Count; ++k)
        if (m_clients.Items[k].PlayerNo == slot && !m_clients.Items[k].NickName.isEmpty())
            return m_clients.Items[k].NickName;
    return QStringLiteral("Spieler %1").arg(slot);
}

void THost::sendHostChat(const QString& text)
{
    const QString line = QLatin1String(HostNick) + QStringLiteral(": ") + text;
    log(QStringLiteral("chat host: %1").arg(line));
    sendToAll(hostMessage(HostCode::Chat, toWire(line)));
}

void THost::showClients()
{
    if (m_view == nullptr)
        return;
    TLineList list;
    m_clients.ShowIn(list);
    m_view->showClients(list.lines);
    m_view->setSlotFree(slotFree());
}

void THost::setNeueLandschaftEnabled(bool enabled)
{
    if (m_view != nullptr)
        m_view->setNeueLandschaftEnabled(enabled);
}

void THost::log(const QString& line)
{
    if (m_view != nullptr)
        m_view->logEvent(line);
}

} // namespace krachberg
