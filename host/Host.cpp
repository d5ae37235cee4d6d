#include "host/Host.h"

#include "protocol/Convert.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "toolkit/ErrorReport.h"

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

THost::THost(TSurface* paintBox, THostView* view) : Spiel(paintBox), m_view(view)
{
    QObject::connect(&ss, &TServerSocket::ClientConnect, &ss,
                     [this](TConnectionId id) { ssClientConnect(ss.Connection(id)); });
    QObject::connect(&ss, &TServerSocket::ClientRead, &ss,
                     [this](TConnectionId id, const QByteArray& message) {
                         ssClientRead(ss.Connection(id), message);
                     });
    QObject::connect(&ss, &TServerSocket::ClientDisconnect, &ss,
                     [this](TConnectionId id) { ssClientDisconnect(ss.Connection(id)); });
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
        Spiel.Players[slot].Damage = 100;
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
}

void THost::ssClientRead(const TServerConnection& Socket, const QByteArray& message)
{
    RunHandler([&] { handleMessage(Socket, message); });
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
    if (Spiel.GameMode == 0) {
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
}

void THost::shot(std::int32_t id, const QByteArray& payload)
{
    const TShotRequest request = ParseShotPayload(payload);
    if (request.Slot != Clients.PlayerOf(id))
        return;
    Spiel.Draw(0);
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
            relayHostLine(Score.gameOver(Spiel, Clients));
        setNeueLandschaftEnabled(true);
        GameRunning = 0;
        return;
    }
    Spiel.NextTurn();
    log(QStringLiteral("next turn: slot %1, wind %2").arg(Spiel.Turn).arg(Spiel.Wind));
    Spiel.Draw(0);
    SendStateToAll(HostCode::NextMove);
}

void THost::leave(std::int32_t id)
{
    const std::int32_t slot = Clients.PlayerOf(id);
    log(QStringLiteral("leave %1: slot %2").arg(id).arg(slot));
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
        return;
    }
    if (Clients.Count == 1) {
        Clients.Items[1].Socket.Send(StateMessage(HostCode::WaitForPlayers, Spiel));
        GameRunning = 0;
        setNeueLandschaftEnabled(true);
        Spiel.LastShot = MakeShot(0, 0, 0, 0);
        return;
    }
    if (Spiel.IsGameOver())
        GameRunning = 0;
    SendStateToAll(GameRunning == 1 ? HostCode::NextMove : HostCode::InviteToStart);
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

// A chat line of the host's own, to every player and into the log.
void THost::relayHostLine(const QString& line)
{
    log(line);
    SendToAll(HostMessage(HostCode::Chat, ToWire(line)));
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
