#pragma once

#include "host/Clients.h"
#include "host/TurnClock.h"
#include "host/Score.h"
#include "model/Spiel.h"
#include "toolkit/ServerSocket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>

namespace krachberg {

class TSurface;

// The nick name of the host's own chat lines.
inline constexpr char HostNick[] = "Krachberg";
// A connection that has not answered its welcome with a nick name by then is closed and
// handled as a leave: silent connections would otherwise hold the slots for good.
inline constexpr int WelcomeAnswerMs = 10000;

// What the host changes outside itself: the lobby's list of connected clients, its
// "Neue Landschaft" and "Computer" buttons, and a log with one line per event for the
// dedicated host. The host tells; the view only shows.
class THostView {
public:
    virtual ~THostView() = default;
    virtual void showClients(const QStringList& lines) = 0;
    virtual void setNeueLandschaftEnabled(bool enabled) = 0;
    virtual void logEvent(const QString& line) { (void)line; }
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
    void setTurnTime(std::int32_t seconds);
    std::int32_t turnTime() const { return m_turnClock.limit(); }

    // "Server starten": a new landscape, the game mode (a later choice changes
    // nothing for this host), the host's view drawn, then listening on port (0: the system
    // picks one) at address. Empty on success, otherwise the error text for the message box
    // ("Windows socket error: ..."); the steps before listening stay done then, and it may be
    // called again.
    QString startHosting(quint16 port, const QHostAddress& address, TGameMode gameMode);
    // "Neue Landschaft": a new landscape, drawn, and sent with HostCode::NewLandscape to every
    // registered client (to nobody before hosting).
    void newLandscape();

    bool isListening() const { return m_ss.isListening(); }
    // The port listened on; meaningful while listening.
    quint16 port() const { return m_ss.port(); }
    // The system's reason alone for the last failed start, e.g. "The address is protected".
    QString listenErrorReason() const { return m_ss.errorString(); }
    // Stops listening and closes every connection.
    void stopHosting() { m_ss.stop(); }

    // True while one more client can register: the host listens and the registry has room.
    bool slotFree() const;
    // True while this host's own lobby may open one more player window: the registry has room.
    bool mayOpenPlayerWindow() const;

    const TCLients& clients() const { return m_clients; }
    const TSpiel& spiel() const { return m_spiel; }
    // From a start until the game ends.
    bool gameRunning() const { return m_gameRunning; }
    // The wins of every nick name since this host was made.
    const TScore& score() const { return m_score; }

    void ssClientConnect(const TServerConnection& Socket);
    void ssClientRead(const TServerConnection& Socket, const QByteArray& message);
    void ssClientDisconnect(const TServerConnection& Socket);

private:
    // Sets up game states in the host's tests (damage, wind, mode); defined there only.
    friend struct THostTestAccess;

    // How a game comes to its end; each end resets a little differently.
    enum class TGameEnd {
        // A shot left fewer than two guns in play: the winner is named.
        Shot,
        // A leave left two or more clients but fewer than two guns in play: the winner is
        // named, "Neue Landschaft" stays as it was.
        TooFewGuns,
        // A leave left one client or none: nobody is named, the last shot is cleared.
        TooFewPlayers,
    };

    QString listen(quint16 port, const QHostAddress& address);
    // "CCC:" and a state string made afresh for each receiver, to every registered client in
    // registry order.
    void sendStateToAll(std::int32_t code);
    void sendToAll(QByteArrayView message);
    void handleMessage(const TServerConnection& Socket, const QByteArray& message);
    void nickName(std::int32_t id, const QByteArray& payload, bool running);
    void start(std::int32_t id, const QByteArray& payload);
    void shot(std::int32_t id, const QByteArray& payload);
    void leave(std::int32_t id);
    // After the state that tells the players of the end has gone out: no game runs, the turn
    // clock stops, and a game that ran until now counts for its winner once.
    void endGame(TGameEnd end);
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

    TCLients m_clients;
    // The authoritative game.
    TSpiel m_spiel;
    bool m_gameRunning = false;
    TServerSocket m_ss;
    TScore m_score;
    THostView* m_view = nullptr;
    TTurnClock m_turnClock;
    // The registered clients that have not answered their welcome yet, by id, each with the
    // timer that closes its connection when the answer is late. An answer or a leave stops it.
    std::map<std::int32_t, std::unique_ptr<QTimer>> m_unanswered;
};

} // namespace krachberg
