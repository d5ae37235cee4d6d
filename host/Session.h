#pragma once

#include "host/Clients.h"
#include "host/Guard.h"
#include "host/Score.h"
#include "host/TurnClock.h"
#include "model/Random.h"
#include "model/Spiel.h"
#include "protocol/Messages.h"
#include "protocol/PlayerFraming.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace krachberg {

// A connection that has not answered its welcome with a nick name by then is closed and
// handled as a leave: silent connections would otherwise hold the slots for good. The time
// counts from the moment the peer's TCP has acknowledged the welcome: over a lossy link the
// welcome, or its answer, may still be on its way again, and a slow join is not a silent one.
inline constexpr int WelcomeAnswerMs = 10000;
// A welcome that its peer has not acknowledged is given up by TCP itself within its user
// time-out, 30 s at most (toolkit/KeepAlive.h: the adapter checks that this covers it and the
// answer's 10 s); this bounds the wait where the owner never tells the acknowledgement.
inline constexpr int UnacknowledgedWelcomeMs = 40000;

// One message to one connection.
struct TSend {
    TConnectionId connection = 0;
    QByteArray bytes;
};

// What one operation of the session asks its owner to do, in this order: write the log
// lines, send the messages (in order), close the connections, show the view's changes,
// report the errors; then call timePassed at nextWakeMs.
struct TSessionOutput {
    // Every message, in the order it goes out, to one connection each.
    std::vector<TSend> sends;
    // The messages among sends that went to every registered client, each once, in order:
    // what a record of the game takes.
    std::vector<QByteArray> toAll;
    // Where among toAll a game began or ended in this operation, in order: a start comes
    // before the state that begins its game, an end after the game's last message (the line
    // on its winner). A record of the game keeps what lies between.
    struct TGameMark {
        std::size_t at = 0;
        bool start = false;
    };
    std::vector<TGameMark> gameMarks;
    // Connections the host closes from its side, after their last sends.
    std::vector<TConnectionId> closes;
    // Connections that were just sent a welcome: the owner calls welcomeAcknowledged once
    // their peer's TCP has acknowledged everything sent on them so far.
    std::vector<TConnectionId> watchAcknowledged;
    // One line per event, for the dedicated host's log.
    QStringList logLines;
    // The texts of handlings that failed (a field that is no integer, say): each ended there,
    // what it did before stays done.
    QStringList errors;
    // The lobby's list of connected clients, "address: nick name", when it was shown anew.
    std::optional<QStringList> clients;
    // Whether one more client can register, told with every list of clients.
    std::optional<bool> slotFree;
    // "Neue Landschaft" enabled or not, when told.
    std::optional<bool> neueLandschaftEnabled;
    // The game as the host's own view shows it, when that changed: the adapter draws it.
    std::optional<TSpiel> battlefield;
    // When the session next needs timePassed, on the same clock as the times passed in; none
    // while nothing waits for the time.
    std::optional<TSessionTime> nextWakeMs;
};

// The host's game and its rules, without any socket or timer: the registry, the
// authoritative game, the score, the turn clock and the deadlines of welcomes not yet
// answered. Its owner (THost) passes in every connection event with the time it happened and
// carries out what each call returns; connections are only numbers to it.
//
// Beyond answering messages it keeps a game going on its own: a read that holds several
// messages of a player is handled as those messages, in order (protocol/PlayerFraming.h); a
// connection that does not answer its welcome in time is dropped; and with the turn clock on,
// a take-turns game passes the turn of a player who does not fire in time, and fires only
// the shot of the slot on turn.
//
// It holds every connection to the limits of host/Limits.h: a start only while no game runs,
// a nick name that invites to start only then, one shot a slot for each state sent to it
// (the turn clock rules the rest of a take-turns game), nick names and chat lines cut, bytes that are no message dropped, chat, nick names
// and starts at a rate, and a player who sits idle through three turns out of the game. What
// is refused gets no reply and is logged once per connection and kind; a connection far over
// a limit is closed and counts as a leave.
class TSession {
public:
    // Where the rejoin tokens come from: numbers nobody can guess, never the game's generator,
    // which --seed makes known. By default the system's.
    using TTokenSource = std::function<std::uint64_t()>;
    static std::uint64_t systemToken();

    // Landscapes and winds come from random, which the owner seeds; the rejoin tokens from
    // tokens.
    explicit TSession(TRandom random, TTokenSource tokens = systemToken);

    // Seconds the player on turn has to fire in a take-turns game, 0 (the default) for no
    // limit; it holds from the next turn on, while off stops a running clock.
    TSessionOutput setTurnTime(std::int32_t seconds, TSessionTime now);
    std::int32_t turnTime() const { return m_turnClock.limit(); }
    // Seconds that a player whose connection ends during a game without its farewell keeps
    // its gun, 0 (the default) to take such an end for a leave at once (up to
    // MaxRejoinTimeS); it holds from the next such end on. Meanwhile its turns are passed on
    // at once, and a connection that names itself with its nick name takes the gun back.
    TSessionOutput setRejoinTime(std::int32_t seconds, TSessionTime now);
    std::int32_t rejoinTime() const { return m_rejoinTimeS; }
    // Connections at once from one address other than the host's own machine (at least 1).
    void setMaxPerAddress(std::int32_t connections);
    std::int32_t maxPerAddress() const { return m_maxPerAddress; }
    // The host's own addresses beside loopback, as the adapter writes peer addresses: a
    // connection from one of them comes from the host's own machine.
    void setOwnAddresses(const QStringList& addresses) { m_ownAddresses = addresses; }
    // How many watch the games (host/Spectators.h): told to the players in the chat at each
    // start while any watch.
    void setSpectatorCount(std::int32_t count) { m_spectatorCount = count; }

    // "Server starten", up to listening: a new landscape and the game mode (GameModes; a later
    // choice changes nothing for this session); spiel() is then the battlefield to show.
    void startHosting(TGameMode gameMode);
    // The owner listens on port from now on.
    TSessionOutput hostingStarted(quint16 port, TSessionTime now);
    // The owner has stopped listening and closed every connection.
    void hostingStopped() { m_listening = false; }
    // "Neue Landschaft": a new landscape, shown, and sent with THostCode::NewLandscape to every
    // registered client (to nobody before hosting).
    TSessionOutput newLandscape(TSessionTime now);

    // A connection was accepted; localAddress is the host's own end of it in dotted form,
    // peerAddress the player's (as the adapter knows it: the socket's peer, or the address a
    // relay vouches for). Without a peer address the connection comes from the host's own
    // machine.
    TSessionOutput connectionOpened(TConnectionId connection, const QString& localAddress, TSessionTime now);
    TSessionOutput connectionOpened(TConnectionId connection, const QString& localAddress, const QString& peerAddress,
                                    TSessionTime now);
    // What one read brought on a connection, every message in it. moreWaiting: the read
    // stopped at the adapter's read size with more bytes waiting, so its last message goes on
    // in the next read.
    TSessionOutput bytesRead(TConnectionId connection, QByteArrayView bytes, TSessionTime now,
                             bool moreWaiting = false);
    // The connection ended without the host closing it.
    TSessionOutput connectionClosed(TConnectionId connection, TSessionTime now);
    // The peer's TCP has acknowledged everything sent on the connection so far (asked for
    // with TSessionOutput::watchAcknowledged): its time to answer the welcome starts now.
    TSessionOutput welcomeAcknowledged(TConnectionId connection, TSessionTime now);
    // Handles every deadline due by now.
    TSessionOutput timePassed(TSessionTime now);

    bool isHosting() const { return m_listening; }
    // True while one more client can register: hosting, and the registry has room.
    bool slotFree() const;
    // True while, with every slot taken, a player gone for now may still come back: one
    // connection more may register, to take that gun back.
    bool placeToReturn() const { return m_listening && roomToReturn(); }
    // True while this host's own lobby may open one more player window: the registry has room.
    bool mayOpenPlayerWindow() const;

    const TCLients& clients() const { return m_clients; }
    const TSpiel& spiel() const { return m_spiel; }
    // From a start until the game ends.
    bool gameRunning() const { return m_gameRunning; }
    // The client is gone for now: its connection ended during the game, its gun waits.
    bool isAbsent(std::int32_t id) const { return m_absent.contains(id); }
    // The wins of every nick name since this session was made.
    const TScore& score() const { return m_score; }
    // When the session next needs timePassed; none while nothing waits for the time.
    std::optional<TSessionTime> nextWake() const;

private:
    // Sets up game states in the host's tests (damage, wind, mode); defined there only.
    friend struct TSessionTestAccess;

    // How a game comes to its end; each end resets a little differently.
    enum class TGameEnd {
        // A shot left fewer than two guns in play: the winner is named.
        Shot,
        // A leave left two or more clients but fewer than two guns in play: the winner is
        // named, "Neue Landschaft" stays as it was.
        TooFewGuns,
        // A leave left one client or none: nobody is named, the last shot is cleared.
        TooFewPlayers,
        // The turn clock took an idle player's gun out and fewer than two are left in play:
        // the winner is named, as after a shot.
        Idle,
    };

    // A registered client that has not answered its welcome yet: closed at deadline, which
    // is WelcomeAnswerMs after the welcome was acknowledged, or UnacknowledgedWelcomeMs after
    // it was sent until then.
    struct TUnanswered {
        TConnectionId connection = 0;
        TSessionTime deadline = 0;
        bool acknowledged = false;
    };

    // Starts the output of one operation; finish hands it over with its wake-up time.
    void begin(TSessionTime now);
    TSessionOutput finish();

    // Nothing goes to connection 0 (a player gone for now has none).
    void send(TConnectionId connection, const QByteArray& message);
    // The welcome went out on the connection: its time to answer runs once it has arrived.
    void awaitAnswer(std::int32_t id, TConnectionId connection);
    // "CCC:" and the state string, to every registered client in registry order.
    void sendStateToAll(THostCode code);
    void sendToAll(const QByteArray& message);
    void handleMessage(TConnectionId connection, const QByteArray& message);
    // Logs the refusal the first time it comes on the client's connection.
    void refuse(std::int32_t id, TRefusal refusal);
    // True when a message of that kind may be handled; one over the rate is refused, one far
    // over it closes the connection as a leave.
    bool withinRate(std::int32_t id, TRateVerdict verdict, TRefusal refusal, const QString& what);
    // Bytes of a read that are no message of the client; too many close the connection.
    void notAMessage(std::int32_t id, qsizetype bytes);
    void chat(std::int32_t id, const QByteArray& payload);
    void nickName(std::int32_t id, const QByteArray& payload, bool running);
    void start(std::int32_t id, const QByteArray& payload);
    void shot(std::int32_t id, const QByteArray& payload);
    // At a start, taking turns with the clock on: every player that the clock took out for
    // idling and that has not fired or started since sits this game out, while two others
    // play; their nick names, for the host's lines.
    QStringList sitOutIdlers();
    // The client goes; its connection is closed unless it has ended already.
    void leave(std::int32_t id, bool connectionEnded = false);
    // A line for every gun the shot put out of a running game, by the slots' state before it.
    QStringList knockOuts(const std::array<TPlayerSlot, SlotCount + 1>& before);
    // After a move (a shot, a turn's time out): the end of the game when it is over, else
    // the next turn; either state goes out, then the lines, then who was passed over.
    void afterMove(TGameEnd end, const QStringList& lines);
    // The one place the turn passes on to the next gun, with a new wind.
    void passTurn();
    // The state of the game to all, shown on the host's view as well.
    void sendMove(THostCode code);
    // A line for a player who joined under a name; none for one who never named itself.
    void announceLeave(const QString& nick);
    // After the state that tells the players of the end has gone out: no game runs, the turn
    // clock stops, and a game that ran until now counts for its winner once.
    void endGame(TGameEnd end);
    void silentConnection(std::int32_t id);

    // Per-address limits and idle places (host/SessionStrangers.cpp).
    // True when the connection may stay: within its address's limits. Otherwise it has been
    // told why and closed.
    bool admitted(TConnectionId connection, const QString& localAddress, const QString& peerAddress);
    bool isOwnMachine(const QString& localAddress, const QString& peerAddress) const;
    // The client's connection was closed for a limit: its address backs off.
    void limitClose(std::int32_t id);
    // Closes, as a leave with a line to it, every place held idle by now; the earliest
    // deadline of one that may be.
    void closeIdleHolders();
    std::optional<TSessionTime> nextIdleHolderDeadline() const;
    // Every client with a gun in play in a running game counts as acting now.
    void gunsActNow();
    // The text of a chat line as its sender wrote it, without whatever it put in front.
    QByteArray chatText(std::int32_t id, const QByteArray& payload) const;
    // A nick name that the client may not take: the host's, a waiting player's, or one that
    // a connection from another address holds (one lobby's windows share its name).
    bool nickTaken(std::int32_t id, const QString& nick) const;
    // The rejoin token goes to the client, once it has answered its welcome.
    void sendRejoinToken(std::int32_t id);

    // The grace period of a dropped player (host/SessionRejoin.cpp).
    // A connection that ended now keeps its gun: a grace period is set, a game runs, and the
    // client named itself and has a gun in play.
    bool keepsGun(std::int32_t id) const;
    void goneForNow(std::int32_t id);
    void absentTimeUp(std::int32_t id);
    bool isAbsentSlot(std::int32_t slot) const;
    // Taking turns, the turn passes on from every slot whose player is gone for now, while
    // someone who is there still has a gun; the chat lines to send after the next state.
    QStringList passAbsentTurns();
    // The client names itself with the nick name of a player gone for now, as a newcomer
    // without a gun that had none in this game, and proves it is that player (its rejoin
    // token, or without one the same address): it gets that player's slot, name and token and
    // a welcome for it. False when not.
    bool takeGunBack(std::int32_t id, const QString& nick);
    // The answer to that welcome: the state of the running game, and "back" to everyone.
    void cameBack(std::int32_t id);
    // A game ended: who was gone for now leaves as at the moment it went, and who was let
    // in only to come back is turned away.
    void absentLeaveAfterGame();
    // With every slot taken, a newcomer may still register without a slot, one for each
    // player gone for now: it must take that gun back at its nick name (takeGunBack), or it
    // is turned away as a full host turns away anyone.
    bool roomToReturn() const;
    // The slot named in the welcome of such a newcomer: a waiting one, the one played from
    // that address if any, so that a player side answers it with its name.
    std::int32_t returnWelcomeSlot(const QString& peerAddress) const;
    // The full host's welcome to one let in only to come back that did not; then it leaves.
    void turnAwayReturner(std::int32_t id);
    // True while the clock decides whose shot counts: on, a take-turns game running.
    bool turnClockRules() const;
    // Starts the clock for the slot on turn, stops it where no turn runs; a clock that runs
    // for that slot already goes on unless the turn passed.
    void planTurnClock(bool turnPassed);
    void turnWarning(std::int32_t slot);
    void turnTimeOut(std::int32_t slot);
    // The guard of the slot's holder, null when nobody holds it.
    TConnectionGuard* guardOfSlot(std::int32_t slot);
    // The nick name of the slot's holder, "Spieler N" when it has none.
    QString nickOfSlot(std::int32_t slot) const;
    // The client's registered name, "Spieler N" (its slot) before it named itself.
    QString nickOfClient(std::int32_t id) const;
    // A chat line of the host's own with that text, as it goes on the wire.
    static QByteArray hostLine(const QString& text);
    void sendHostChat(const QString& text);
    void showClients();
    void setNeueLandschaftEnabled(bool enabled);
    void log(const QString& line);
    // Runs one handling: an exception ends it there and its text goes to the errors.
    template <typename Handling>
    void handle(Handling&& handling);

    TRandom m_random;
    TTokenSource m_tokens;
    TCLients m_clients;
    // The authoritative game.
    TSpiel m_spiel;
    bool m_gameRunning = false;
    bool m_listening = false;
    TScore m_score;
    TTurnClock m_turnClock;
    // The registered clients that have not answered their welcome yet, by id. An answer or a
    // leave takes the entry out.
    std::map<std::int32_t, TUnanswered> m_unanswered;
    std::int32_t m_rejoinTimeS = 0;
    std::int32_t m_spectatorCount = 0;
    // The players gone for now, by id, each with the end of its grace period. Each keeps its
    // registry entry, with no connection, and its slot.
    std::map<std::int32_t, TSessionTime> m_absent;
    // Clients that took a gun back and have not answered that welcome yet.
    std::set<std::int32_t> m_rejoining;
    // What each registered client may still send, by id: from its welcome to its leave.
    std::map<std::int32_t, TConnectionGuard> m_guards;
    // What the host knows of each registered client beyond the registry, by id, from its
    // welcome to its leave: where it came from, its rejoin token and the one it presented,
    // and what of a message it cut at a read's end.
    struct TPeer {
        QString address;
        bool ownMachine = true;
        std::uint64_t token = 0;
        bool tokenSent = false;
        std::optional<std::uint64_t> presented;
        TPlayerFramer framer{0, 0};
    };
    std::map<std::int32_t, TPeer> m_peers;
    // The clients that had a gun in the running game: none of them takes another's.
    std::set<std::int32_t> m_heldGun;
    // Each address other than the host's own: its connection rate and its back-off.
    struct TAddressRecord {
        TTokenBucket connections{ConnectionRate};
        TSessionTime barredUntil = 0;
        std::int64_t backOffMs = 0;
        TSessionTime lastSeen = 0;
    };
    std::map<QString, TAddressRecord> m_addresses;
    // The connections from the host's own machine, all of its addresses together.
    TTokenBucket m_ownMachineConnections{OwnMachineConnectionRate};
    std::int32_t m_maxPerAddress = DefaultMaxPerAddress;
    QStringList m_ownAddresses;
    // The running operation's time and what it has to do so far.
    TSessionTime m_now = 0;
    TSessionOutput m_out;
};

} // namespace krachberg
