#pragma once

#include "host/Clients.h"
#include "host/TurnClock.h"
#include "host/Score.h"
#include "model/Spiel.h"
#include "toolkit/ServerSocket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace krachberg {

class TSurface;

// The nick name of the host's own chat lines.
inline constexpr char HostNick[] = "Krachberg";
// A connection that has not answered its welcome with a nick name by then is closed and
// handled as a leave: silent connections would otherwise hold the slots for good.
inline constexpr int WelcomeAnswerMs = 10000;

// What the host changes outside itself: the lobby's list of connected clients and its
// "Neue Landschaft" button, and a log with one line per event for the dedicated host.
class THostView {
public:
    virtual ~THostView() = default;
    virtual void ShowClients(const QStringList& lines) = 0;
    virtual void SetNeueLandschaftEnabled(bool enabled) = 0;
    virtual void LogEvent(const QString& line) { (void)line; }
    // True while the host listens and has room for one more client; told whenever that may
    // have changed, so a lobby can offer its "Computer" button only then.
    virtual void setSlotFree(bool free) { (void)free; }
};

// The host of one run: the registry, the authoritative game and the listening socket, and its
// reaction to every connection event and player message. The lobby window owns one, the
// dedicated host too.
//
// Beyond answering messages it keeps a game going on its own: a read that holds several
// messages of a player is handled as those messages, in order (protocol/PlayerFraming.h); a
// connection that does not answer its welcome in time is dropped; and with the turn clock on,
// a take-turns game passes the turn of a player who does not fire in time, and fires only
// the shot of the slot on turn.
class THost {
public:
    // The game draws on paintBox, which may be null. The view may be null as well; it must
    // outlive the host.
    explicit THost(TSurface* paintBox = nullptr, THostView* view = nullptr);
    THost(const THost&) = delete;
    THost& operator=(const THost&) = delete;

    // Seconds the player on turn has to fire in a take-turns game, 0 (the default) for no
    // limit; it holds from the next turn on.
    void SetTurnTime(std::int32_t seconds);
    std::int32_t TurnTime() const { return m_turnClock.Limit(); }

    // Opens the listening socket. Empty on success, otherwise the error text for the message
    // box ("Windows socket error: ..."); ss.ErrorString() has the system's reason alone.
    QString Listen(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::AnyIPv4));
    quint16 Port() const { return ss.Port(); }

    // "CCC:" and a state string made afresh for each receiver, to every registered client in
    // registry order; the lobby's "Neue Landschaft" sends HostCode::NewLandscape with it.
    void SendStateToAll(std::int32_t code);
    void SendToAll(QByteArrayView message);

    void ssClientConnect(const TServerConnection& Socket);
    void ssClientRead(const TServerConnection& Socket, const QByteArray& message);
    void ssClientDisconnect(const TServerConnection& Socket);

    TCLients Clients;
    TSpiel Spiel;
    // 1 from a start until the game ends, otherwise 0.
    std::int32_t GameRunning = 0;
    TServerSocket ss;
    // The wins of every nick name since this host was made.
    TScore Score;

private:
    void handleMessage(const TServerConnection& Socket, const QByteArray& message);
    void nickName(std::int32_t id, const QByteArray& payload, bool running);
    void start(std::int32_t id, const QByteArray& payload);
    void shot(std::int32_t id, const QByteArray& payload);
    void leave(std::int32_t id);
    void silentConnection(std::int32_t id, TConnectionId connection);
    // True while the clock decides whose shot counts: on, a take-turns game running.
    bool turnClockRules() const;
    // Starts the clock for the slot on turn, stops it where no turn runs; a clock that runs
    // for that slot already goes on unless the turn passed.
    void planTurnClock(bool turnPassed);
    void turnWarning(std::int32_t slot);
    void turnTimeOut(std::int32_t slot);
    QString nickOfSlot(std::int32_t slot) const;
    void sendHostChat(const QString& text);
    void showClients();
    void setNeueLandschaftEnabled(bool enabled);
    void log(const QString& line);

    THostView* m_view = nullptr;
    TTurnClock m_turnClock;
    // The registered clients that have not answered their welcome yet, with their connection.
    QHash<std::int32_t, TConnectionId> m_unanswered;
};

} // namespace krachberg
