#include "host/Host.h"

#include "protocol/Convert.h"
#include "protocol/Messages.h"
#include "protocol/PlayerFraming.h"
#include "protocol/Wire.h"
#include "toolkit/ErrorReport.h"

#include <QTimer>

namespace krachberg {

namespace {

QByteArray StateMessage(std::int32_t code, const TSpiel& spiel)
{
    const std::string state = spiel.StateToString();
    return HostMessage(code, QByteArrayView(state.data(), static_cast<qsizetype>(state.size())));
}

QString RestText(const TImpact& impact)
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
    : Spiel(paintBox), m_view(view),
      m_turnClock([this](std::int32_t slot) { RunHandler([&] { turnWarning(slot); }); },
                  [this](std::int32_t slot) { RunHandler([&] { turnTimeOut(slot); }); })
{
    QObject::connect(&ss, &TServerSocket::ClientConnect, &ss,
                     [this](TConnectionId id) { ssClientConnect(ss.Connection(id)); });
    QObject::connect(&ss, &TServerSocket::ClientRead, &ss,
                     [this](TConnectionId id, const QByteArray& message) {
                         ssClientRead(ss.Connection(id), message);
                     });
    QObject::connect(&ss, &TServerSocket::ClientDisconnect, &ss,
                     [this](TConnectionId id) { ssClientDisconnect(ss.Connection(id)); });
    QObject::connect(&ss, &TServerSocket::AcceptFailed, &ss, [this](const QString& reason) {
        log(QStringLiteral("accept failed: %1; accepting again as soon as it works").arg(reason));
    });
}

void THost::SetTurnTime(std::int32_t seconds)
{
    m_turnClock.SetLimit(seconds);
    if (!m_turnClock.IsOn())
        m_turnClock.Stop();
}

QString THost::Listen(quint16 port, const QHostAddress& address)
{
    if (!ss.Listen(address, port))
        return ss.ListenErrorText();
    log(QStringLiteral("listening on port %1").arg(ss.Port()));
    showClients();
    return {};
}

void THost::SendToAll(QByteArrayView message)
{
    const std::int32_t count = Clients.Count;
    for (std::int32_t k = 1; k <= count; ++k)
        Clients.Items[k].Socket.Send(message);
}

void THost::SendStateToAll(std::int32_t code)
{
    const std::int32_t count = Clients.Count;
    for (std::int32_t k = 1; k <= count; ++k)
        Clients.Items[k].Socket.Send(StateMessage(code, Spiel));
}

void THost::ssClientConnect(const TServerConnection& Socket)
{
    const std::int32_t slot = Spiel.AddPlayer();
    if (GameRunning == 1 && slot != -1)
        Spiel.Players[slot].Damage = OutDamage;
    const QString address = Socket.LocalAddress();
    const std::int32_t id = Clients.Add(address, QString(), Socket, slot);
    const std::int32_t welcome = GameRunning == 0 ? HostCode::Welcome : HostCode::WelcomeRunning;
    Socket.Send(HostMessage(welcome, WelcomePayload(id, slot)));
    showClients();
    if (id == -1) {
        // The player side cannot take part with this welcome, and an open connection that
        // is not registered would only be noise.
        log(QStringLiteral("connection %1: slot %2, address %3, host full, closed")
                .arg(id)
                .arg(slot)
                .arg(address));
        Socket.Close();
        return;
    }
    log(QStringLiteral("connection %1: slot %2, address %3").arg(id).arg(slot).arg(address));
    m_unanswered.insert(id, Socket.Id());
    QTimer::singleShot(WelcomeAnswerMs, Qt::PreciseTimer, &ss, [this, id, connection = Socket.Id()] {
        RunHandler([&] { silentConnection(id, connection); });
    });
}

void THost::ssClientRead(const TServerConnection& Socket, const QByteArray& message)
{
    // Each message is a handling of its own: one that fails leaves the next one be.
    const QList<QByteArray> messages = SplitPlayerMessages(message, Clients.IdOf(Socket));
    for (const QByteArray& m : messages)
        RunHandler([&] { handleMessage(Socket, m); });
}

void THost::ssClientDisconnect(const TServerConnection& Socket)
{
    const std::int32_t id = Clients.IdOf(Socket);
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
    const TPlayerMessage m = ParsePlayerMessage(message);
    if (!(Clients.SocketOf(m.Id) == Socket))
        return;
    switch (m.Code) {
    case PlayerCode::NickName:
        nickName(m.Id, m.Payload, false);
        return;
    case PlayerCode::NickNameRunning:
        nickName(m.Id, m.Payload, true);
        return;
    case PlayerCode::Start:
        start(m.Id, m.Payload);
        return;
    case PlayerCode::Shot:
        shot(m.Id, m.Payload);
        return;
    case PlayerCode::Chat:
        log(QStringLiteral("chat %1: %2").arg(m.Id).arg(FromWire(m.Payload)));
        SendToAll(HostMessage(HostCode::Chat, m.Payload));
        return;
    case PlayerCode::Leave:
        leave(m.Id);
        return;
    }
}

void THost::nickName(std::int32_t id, const QByteArray& payload, bool running)
{
    m_unanswered.remove(id);
    Clients.SetNickName(id, FromWire(payload));
    log(QStringLiteral("nick name %1: %2").arg(id).arg(FromWire(payload)));
    showClients();
    if (running)
        return;
    if (Clients.Count >= 2) {
        SendStateToAll(HostCode::InviteToStart);
        return;
    }
    Clients.SocketOf(id).Send(StateMessage(HostCode::WaitForPlayers, Spiel));
}

void THost::start(std::int32_t id, const QByteArray& payload)
{
    std::int32_t slot = 0;
    if (Spiel.GameMode == GameModes::TakeTurns) {
        slot = StrToInt(payload);
        if (slot != Clients.PlayerOf(id))
            return;
    }
    GameRunning = 1;
    setNeueLandschaftEnabled(false);
    Spiel.Turn = slot;
    Spiel.ResetRound();
    log(QStringLiteral("start %1: turn %2").arg(id).arg(Spiel.Turn));
    SendStateToAll(HostCode::NextMove);
    // After the state: a player side that takes one read as one message and gets both in one
    // read still sees the start.
    if (turnClockRules())
        sendHostChat(TurnTimeAnnouncement(m_turnClock.Limit()));
    planTurnClock(true);
}

void THost::shot(std::int32_t id, const QByteArray& payload)
{
    const TShotRequest request = ParseShotPayload(payload);
    if (request.Slot != Clients.PlayerOf(id))
        return;
    // A shot that comes after its player was skipped would take the next player's turn.
    if (turnClockRules() && request.Slot != Spiel.Turn) {
        log(QStringLiteral("shot %1: slot %2 out of turn, not fired").arg(id).arg(request.Slot));
        return;
    }
    if (m_turnClock.Slot() == request.Slot)
        m_turnClock.Stop();
    const TShot shot = MakeShot(request.Slot, request.Angle, request.Speed, Spiel.Wind);
    const TImpact impact = Spiel.Fire(shot);
    log(QStringLiteral("shot %1: slot %2, angle %3, speed %4, wind %5: %6")
            .arg(id)
            .arg(shot.Player)
            .arg(shot.Angle)
            .arg(shot.Speed)
            .arg(shot.Wind)
            .arg(RestText(impact)));
    if (Spiel.IsGameOver()) {
        Spiel.Draw(0);
        log(QStringLiteral("game over"));
        SendStateToAll(HostCode::GameOver);
        // Late shots of a fire-together game end it again; it counts once.
        if (GameRunning == 1)
            sendHostChat(Score.gameOver(Spiel, Clients));
        setNeueLandschaftEnabled(true);
        GameRunning = 0;
        planTurnClock(true);
        return;
    }
    Spiel.NextTurn();
    log(QStringLiteral("next turn: slot %1, wind %2").arg(Spiel.Turn).arg(Spiel.Wind));
    Spiel.Draw(0);
    SendStateToAll(HostCode::NextMove);
    planTurnClock(true);
}

void THost::leave(std::int32_t id)
{
    const std::int32_t slot = Clients.PlayerOf(id);
    log(QStringLiteral("leave %1: slot %2").arg(id).arg(slot));
    m_unanswered.remove(id);
    if (m_turnClock.Slot() == slot)
        m_turnClock.Stop();
    if (slot == Spiel.Turn) {
        Spiel.NextTurn();
        log(QStringLiteral("next turn: slot %1, wind %2").arg(Spiel.Turn).arg(Spiel.Wind));
    }
    Spiel.Players[slot].Active = false;
    Clients.Remove(id);
    showClients();

    if (Clients.Count == 0) {
        setNeueLandschaftEnabled(true);
        GameRunning = 0;
        Spiel.LastShot = MakeShot(0, 0, 0, 0);
        planTurnClock(false);
        return;
    }
    if (Clients.Count == 1) {
        Clients.Items[1].Socket.Send(StateMessage(HostCode::WaitForPlayers, Spiel));
        GameRunning = 0;
        setNeueLandschaftEnabled(true);
        Spiel.LastShot = MakeShot(0, 0, 0, 0);
        planTurnClock(false);
        return;
    }
    if (Spiel.IsGameOver())
        GameRunning = 0;
    SendStateToAll(GameRunning == 1 ? HostCode::NextMove : HostCode::InviteToStart);
    planTurnClock(false);
}

void THost::silentConnection(std::int32_t id, TConnectionId connection)
{
    if (m_unanswered.value(id, 0) != connection || Clients.SocketOf(id).Id() != connection)
        return;
    log(QStringLiteral("connection %1: no answer to the welcome within %2 s, closed")
            .arg(id)
            .arg(WelcomeAnswerMs / 1000));
    leave(id);
}

bool THost::turnClockRules() const
{
    return m_turnClock.IsOn() && GameRunning == 1 && Spiel.GameMode == 0;
}

void THost::planTurnClock(bool turnPassed)
{
    if (!turnClockRules() || Spiel.Turn < 1 || Spiel.Turn > SlotCount) {
        m_turnClock.Stop();
        return;
    }
    if (turnPassed || m_turnClock.Slot() != Spiel.Turn)
        m_turnClock.Start(Spiel.Turn);
}

void THost::turnWarning(std::int32_t slot)
{
    if (!turnClockRules() || Spiel.Turn != slot)
        return;
    sendHostChat(TurnTimeWarning(nickOfSlot(slot), m_turnClock.WarningLeftMs()));
}

// The turn passes as it passes from a player who leaves: NextTurn, which changes the wind,
// then the new state to all.
void THost::turnTimeOut(std::int32_t slot)
{
    if (!turnClockRules() || Spiel.Turn != slot)
        return;
    const QString nick = nickOfSlot(slot);
    log(QStringLiteral("skip: slot %1 (%2), %3 s are over").arg(slot).arg(nick).arg(m_turnClock.Limit()));
    Spiel.NextTurn();
    log(QStringLiteral("next turn: slot %1, wind %2").arg(Spiel.Turn).arg(Spiel.Wind));
    Spiel.Draw(0);
    SendStateToAll(HostCode::NextMove);
    sendHostChat(SkipNotice(nick));
    planTurnClock(true);
}

QString THost::nickOfSlot(std::int32_t slot) const
{
    for (std::int32_t k = 1; k <= Clients.Count; ++k)
        if (Clients.Items[k].PlayerNo == slot && !Clients.Items[k].NickName.isEmpty())
            return Clients.Items[k].NickName;
    return QStringLiteral("Spieler %1").arg(slot);
}

void THost::sendHostChat(const QString& text)
{
    const QString line = QLatin1String(HostNick) + QStringLiteral(": ") + text;
    log(QStringLiteral("chat host: %1").arg(line));
    SendToAll(HostMessage(HostCode::Chat, ToWire(line)));
}

void THost::showClients()
{
    if (m_view == nullptr)
        return;
    TLineList list;
    Clients.ShowIn(list);
    m_view->ShowClients(list.Lines);
    m_view->setSlotFree(ss.IsListening() && Clients.Count < ClientCapacity);
}

void THost::setNeueLandschaftEnabled(bool enabled)
{
    if (m_view != nullptr)
        m_view->SetNeueLandschaftEnabled(enabled);
}

void THost::log(const QString& line)
{
    if (m_view != nullptr)
        m_view->LogEvent(line);
}

} // namespace krachberg
