#pragma once

#include "host/GameRecorder.h"
#include "host/Session.h"
#include "toolkit/ServerSocket.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

namespace krachberg {

class TSurface;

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

// The host of one run: its session (host/Session.h), which holds the game and every rule, on
// a listening socket and one timer. It passes each connection event and the time to the
// session and carries out what the session returns: sends, closes, the view's changes, log
// lines, errors (reported after the handler), and the next wake-up; and it tells the session
// when a peer has acknowledged its welcome (TServerSocket::watchAcknowledged). It decides
// nothing itself. The lobby window owns one, the dedicated host too.
class THost {
public:
    // The host's view of the battlefield is drawn on paintBox, which may be null. The view may
    // be null as well; it must outlive the host. Landscapes and winds come from seed, or from
    // the clock without one.
    explicit THost(TSurface* paintBox = nullptr, THostView* view = nullptr,
                   std::optional<std::uint32_t> seed = std::nullopt);
    THost(const THost&) = delete;
    THost& operator=(const THost&) = delete;

    // Seconds the player on turn has to fire in a take-turns game, 0 (the default) for no
    // limit; it holds from the next turn on.
    void setTurnTime(std::int32_t seconds);
    std::int32_t turnTime() const { return m_session.turnTime(); }
    // Seconds a player whose connection breaks during a game keeps its gun (0, the default:
    // a break is a leave); see TSession::setRejoinTime.
    void setRejoinTime(std::int32_t seconds);
    std::int32_t rejoinTime() const { return m_session.rejoinTime(); }
    // Connections at once from one address beyond this machine (DefaultMaxPerAddress).
    void setMaxPerAddress(std::int32_t connections);

    // "Server starten": a new landscape, the game mode (a later choice changes
    // nothing for this host), the host's view drawn, then listening on port (0: the system
    // picks one) at address. Empty on success, otherwise the error text for the message box
    // ("Windows socket error: ..."); the steps before listening stay done then, and it may be
    // called again.
    QString startHosting(quint16 port, const QHostAddress& address, TGameMode gameMode);
    // "Neue Landschaft": a new landscape, drawn, and sent with THostCode::NewLandscape to every
    // registered client (to nobody before hosting).
    void newLandscape();

    bool isListening() const { return m_ss.isListening(); }
    // The port listened on; meaningful while listening.
    quint16 port() const { return m_ss.port(); }
    // The system's reason alone for the last failed start, e.g. "The address is protected".
    QString listenErrorReason() const { return m_ss.errorString(); }
    // Stops listening and closes every connection.
    void stopHosting();
    // A player's connection that came by a relay (host/CoordinatorLink.h), connected: from
    // now on one of the host's connections like an accepted one, with the player's address as
    // the relay saw it. Closed at once when the host does not listen.
    void adoptRelayed(QTcpSocket* socket, const QHostAddress& player);

    // True while one more client can register: the host listens and the registry has room.
    bool slotFree() const { return m_session.slotFree(); }
    // True while, with every slot taken, a player gone for now may still come back.
    bool placeToReturn() const { return m_session.placeToReturn(); }
    // True while this host's own lobby may open one more player window: the registry has room.
    bool mayOpenPlayerWindow() const { return m_session.mayOpenPlayerWindow(); }

    // Keeps the games: told of every start, message to all and end that the session returns;
    // may be null. It must outlive the host.
    void setRecorder(TGameRecorder* recorder) { m_recorder = recorder; }
    // How many watch (host/Spectators.h); the players hear it at each start.
    void setSpectatorCount(std::int32_t count) { m_session.setSpectatorCount(count); }

    const TSession& session() const { return m_session; }
    const TCLients& clients() const { return m_session.clients(); }
    const TSpiel& spiel() const { return m_session.spiel(); }
    // From a start until the game ends.
    bool gameRunning() const { return m_session.gameRunning(); }
    // The wins of every nick name since this host was made.
    const TScore& score() const { return m_session.score(); }

private:
    // Reaches the session and the socket in the host's tests; defined there only.
    friend struct THostTestAccess;

    // The session's time: milliseconds of the steady clock since this host was made.
    TSessionTime now() const;
    void carryOut(TSessionOutput output);
    // The battlefield as the session shows it, on the paint box.
    void draw(const TSpiel& battlefield);
    // The recorder's share of an output: its messages to all and where games began and ended.
    void record(const TSessionOutput& output);
    void log(const QString& line);

    TSession m_session;
    TSurface* m_paintBox = nullptr;
    TServerSocket m_ss;
    // Calls the session when it next needs the time.
    QTimer m_wake;
    THostView* m_view = nullptr;
    TGameRecorder* m_recorder = nullptr;
    std::chrono::steady_clock::time_point m_epoch = std::chrono::steady_clock::now();
};

} // namespace krachberg
