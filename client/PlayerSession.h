#pragma once

#include "client/Sound.h"
#include "model/Spiel.h"
#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"
#include "protocol/Rejoin.h"
#include "toolkit/ConnectFailure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace krachberg {

// The time the player's session runs on: milliseconds of a steady clock that its owner reads.
// Only differences count; the session never reads a clock of its own.
using TPlayerTime = std::int64_t;

// The player's play state, as the last next move, own shot, game over or lost host set it.
enum class TPlayState : std::int32_t {
    Idle = 0,    // no game for this player: at the start and after a game ended
    Waiting = 1, // another player's move, own gun out, or own shot sent
    MayFire = 2,
};

inline constexpr const char* GameFullNotice = "Das Spiel ist voll. Kein Platz mehr frei.";
inline constexpr const char* HostLostNotice = "Verbindung zum Server beendet.";

// A player whose connection to the host was lost tries to come back this often, to the same
// address and port: each attempt gets this long to connect before the next one starts (a link
// that is still down would hold an attempt for minutes).
inline constexpr std::int32_t ReconnectIntervalMs = 3000;
// For as long as the host keeps a dropped player's gun by default; a host with another
// --rejoin-time may still take the player back later, as a player waiting for the next game.
inline constexpr std::int32_t ReconnectWindowMs = DefaultRejoinTimeS * 1000;

// The status texts while it tries: an attempt under way to %1 (host and port, as the socket's
// target has them); an attempt failed and the next one comes in %1 ("3 Sekunden",
// "1 Sekunde"); no more attempts.
inline constexpr const char* ReconnectingNotice = "Verbinde neu mit %1...";
inline constexpr const char* RetryNotice = "Verbindung zum Server beendet. Neuer Versuch in %1.";
inline constexpr const char* GaveUpNotice = "Verbindung zum Server beendet. Keine weiteren Versuche.";

// The countdown of the own turn counts in these steps; its last seconds tick.
inline constexpr std::int32_t CountdownStepMs = 1000;
inline constexpr std::int32_t TickingSeconds = 10;

// The status line of a join that failed: "Keine Verbindung zu 192.168.1.20:5000: abgelehnt."
QString connectFailedNotice(const QString& target, TConnectFailure failure);
// The same with the reason a join by an invitation code failed, where there is one
// (TClientSocket::failureReason): "Keine Verbindung zu K7M2-QX9P: Unbekannter Einladungscode."
QString connectFailedNotice(const QString& target, TConnectFailure failure, const QString& reason);

// What the session tells its owner, in the order it happened. The owner carries each out:
// the view shows, the socket sends, the loudspeaker plays.
namespace player {

// One complete message for the host, to be written in one send.
struct TSend {
    QByteArray message;
};
// The "Start" button.
struct TShowStart {
    bool visible = false;
};
// The aiming controls, always together: fire button, angle and speed edits, track bars.
// Shown exactly while the player may fire.
struct TShowAiming {
    bool visible = false;
};
struct TStatus {
    QString text;
};
struct TChatLine {
    QString line;
};
// The copy of the game has just changed from `before` to `after`: a state taken, or the own
// shot flown.
// With a flight, the new state is where `shot` fired on `before` leads (own: the player's own
// shot, flown at once; hits: it damages a gun): a view may show the shell's way there before
// the new state. Without one, or for a view that shows no flights, the new state is drawn.
struct TFlight {
    TShot shot;
    bool own = false;
    bool hits = false;
};
struct TStateChanged {
    TSpiel before;
    TSpiel after;
    std::optional<TFlight> flight;
};
struct TPlaySound {
    TSound sound = TSound::Chat;
};
// The turn has become this player's, where the move before did not give it.
struct TNewOwnTurn {};
// The seconds the host's clock leaves of the own turn; 0: no countdown (any more).
struct TCountdown {
    std::int32_t secondsLeft = 0;
};
// "Neu verbinden": offered while the connection is lost and the player may come back.
struct TShowReconnect {
    bool visible = false;
};
// Connect to the host again now, the attempt under way (if any) given up for it; the socket
// keeps the address and port and tells no error: a failure comes back as connectFailed.
struct TConnect {};
// Close the connection: after the farewell.
struct TClose {};
// No attempt will come any more, and one under way is given up: the connection stays down.
struct TNoReturn {};
// A line for the log of a player that plays by itself.
struct TLogLine {
    QString line;
};
// What was handled, for a player that plays by itself; each comes after the whole reaction.
enum class TEvent : std::int32_t { Welcomed, WelcomedRunning, WaitingForPlayers, InvitedToStart, GameStarted, NextMove, GameOver };
struct TNotice {
    TEvent event = TEvent::Welcomed;
};
// A step that failed: reported once the owner's handler has returned; what came before it
// stays done.
struct TError {
    QString text;
};

using TEffect = std::variant<TSend, TShowStart, TShowAiming, TStatus, TChatLine, TStateChanged, TPlaySound, TNewOwnTurn,
                             TCountdown, TShowReconnect, TConnect, TClose, TNoReturn, TLogLine, TNotice, TError>;

} // namespace player

struct TPlayerOutput {
    std::vector<player::TEffect> effects;
    // When the session next needs the time (timePassed), if at all.
    std::optional<TPlayerTime> wakeUp;
};

// How a player tries to come back after the connection was lost: an attempt every intervalMs
// for windowMs from the loss; windowMs 0 ends the player with the connection. A host that
// refuses the connection has ended (nobody listens on its port any more): with
// giveUpWhenRefused the player gives up at once rather than try for the whole window.
struct TReconnectPlan {
    std::int32_t intervalMs = ReconnectIntervalMs;
    std::int32_t windowMs = ReconnectWindowMs;
    bool giveUpWhenRefused = false;
};

// A player that plays by itself (the computer player): the session decides when it starts and
// fires; this says where it aims and how long a person would take to react.
class TAutoAim {
public:
    virtual ~TAutoAim() = default;
    virtual TShot aim(const TSpiel& spiel, std::int32_t slot) = 0;
    // At least this long before a shot in this game mode (a reaction time), or 0.
    virtual std::int64_t reactionMs(TGameMode gameMode) = 0;
};

struct TAutoPlay {
    // Asks to start a game when the host invites to one, and starts the next one after the
    // game over of a game it played.
    bool start = false;
    // How long it waits before each shot and before asking to start; below 0 counts as 0.
    std::int32_t delayMs = 0;
    // Leaves after this many games that it played to their game over; 0 plays on.
    std::int32_t games = 0;
};

// Every start request restarts the game at the host, and computer players invited together
// would all ask at once: each waits this much longer for every slot before its own, and one
// that sees the game begin meanwhile does not ask.
inline constexpr std::int64_t StartStaggerMs = 250;

// The player's side of the connection, as plain moves: its own copy of the game, the
// welcome's id prefix and slot, the reaction to every host message, the player's actions, the
// turn and its countdown, coming back after a lost connection, and for a computer player when
// it starts and fires. It holds no widget, socket or timer: each call takes the time and
// returns what to do (TPlayerOutput), and the owner calls timePassed at its wake-up. The
// player window, the computer player and the replay window all run exactly this.
class TPlayerSession {
public:
    // The copy of the game draws on paintBox (draw, drawPreview); nullptr draws nothing.
    explicit TPlayerSession(TSurface* paintBox = nullptr);

    // The player's nick name, sent at each welcome and before each chat line.
    void setNickName(const QString& nick) { m_nick = nick; }
    const QString& nickName() const { return m_nick; }
    void setReconnectPlan(const TReconnectPlan& plan) { m_plan = plan; }
    // Plays by itself: aim must outlive the session.
    void setAutoPlay(const TAutoPlay& play, TAutoAim& aim);

    // One read of the host's bytes. They are cut into messages (a state message is its header
    // and the 247 bytes and may come in pieces; any other message runs to the end of its read)
    // and each complete one is handled. A message that fails is reported and the ones after it are
    // still handled.
    TPlayerOutput read(QByteArrayView bytes, TPlayerTime now);
    // One complete host message.
    TPlayerOutput handleMessage(QByteArrayView message, TPlayerTime now);

    // "Start": asks the host to start a game with this player moving first; before the
    // welcome it sends nothing.
    TPlayerOutput start(TPlayerTime now);
    // "Feuer": hides the aiming controls, sends the shot with angle and speed as typed, then
    // flies it on the own copy. A player without a slot of 1..10 flies nothing.
    TPlayerOutput fire(const QString& angleText, const QString& speedText, TPlayerTime now);
    // The chat line "nick: text", relayed back by the host to everyone.
    TPlayerOutput chat(const QString& text, TPlayerTime now);
    // The farewell; the owner closes the connection after it. Nothing is sent or taken any
    // more, and the end of the connection that follows is no lost host.
    TPlayerOutput leave(TPlayerTime now);

    // The connection to `target` (host and port as the status line names them) ended or
    // broke. The player is told (but for a full host, whose notice stays), the aiming
    // controls and Start go, nothing is sent or taken any more, and the player tries to come
    // back by its plan.
    TPlayerOutput connectionLost(const QString& target, TPlayerTime now);
    // A connection to the host is made: the first, or one that comes back after the last one
    // was lost. What the last one left behind goes (the lost host, a full game, a piece of a
    // message, the id), and the host's welcome on the new one sets Prefix and PlayerNo anew.
    // The copy of the game stays until a state replaces it. After the farewell nothing comes
    // back.
    TPlayerOutput connectionOpened(TPlayerTime now);
    // A connection could not be made: the first one (the status line says why, with the
    // reason a join by code failed where there is one) or an attempt to come back (which
    // tells when the next one comes).
    TPlayerOutput connectFailed(const QString& target, TConnectFailure failure, TPlayerTime now,
                                const QString& reason = {});
    // "Neu verbinden": one attempt at once, and more for a whole window from now.
    TPlayerOutput reconnectNow(const QString& target, TPlayerTime now);
    // The time has come that the last output's wake-up named (or any later one).
    TPlayerOutput timePassed(TPlayerTime now);

    // The battlefield as this player sees it.
    void draw() const;
    // Draws, then the aim preview for the shot being aimed: the first steps of its path, or
    // the whole path once the preview was switched. Throws EConvertError for a number that
    // cannot be read.
    void drawPreview(const QString& angleText, const QString& speedText) const;
    void toggleFullPath() { m_showFullPath = 1 - m_showFullPath; }

    // The turn test on the current copy: own gun in 1..10, damage below OutDamage, own turn or
    // everybody's (Turn 0).
    bool mayFire() const;

    const QByteArray& Prefix() const { return m_prefix; }
    // 0 until the welcome; -1 when the host had no free slot. A welcome whose slot cannot be
    // read leaves the one before.
    std::int32_t PlayerNo() const { return m_playerNo; }
    // The slot of 1..10 that the last welcome gave, or 0: also 0 after a welcome whose slot
    // could not be read, where PlayerNo() and the turn test keep the earlier one (the player
    // window plays on with it). The slot that the computer player plays for.
    std::int32_t ownSlot() const;
    TPlayState State() const { return m_state; }
    std::int32_t ShowFullPath() const { return m_showFullPath; }
    const TSpiel& Spiel() const { return m_spiel; }
    // The host had no slot for us: nothing is sent to it any more, since it cannot tell who
    // we are.
    bool isGameFull() const { return m_gameFull; }
    bool isHostLost() const { return m_hostLost; }
    // The farewell was said: nothing is sent or taken any more.
    bool hasLeft() const { return m_left; }
    // The rejoin token the host gave this player (protocol/RejoinToken.h), none before it did.
    // It is presented at each welcome after that, before the nick name; setRejoinToken sets
    // the one to present to a host that gave it before (kept from an earlier run).
    std::optional<std::uint64_t> rejoinToken() const { return m_rejoinToken; }
    void setRejoinToken(std::optional<std::uint64_t> token) { m_rejoinToken = token; }

    // The host's turn time as its announcement told it, 0 while none was told.
    std::int32_t turnLimit() const { return m_turnLimitS; }
    // The seconds the countdown shows, 0 while it counts none.
    std::int32_t turnSecondsLeft() const { return m_secondsLeft; }

    // Attempts to come back are planned or under way; how many were made since the loss.
    bool isReconnecting() const { return m_reconnecting; }
    std::int32_t reconnectAttempts() const { return m_attempts; }

    // A player that plays by itself: its games played to their game over, and how long the
    // shot it has planned waits in all (-1: none planned).
    std::int32_t gamesPlayed() const { return m_gamesPlayed; }
    std::int64_t plannedFireWaitMs() const { return m_fireAt ? m_fireWaitMs : -1; }

private:
    class TStep;

    void handle(TStep& step, QByteArrayView message);
    void welcome(TStep& step, THostCode code, QByteArrayView payload);
    void waitForPlayers(TStep& step, QByteArrayView payload);
    void invitedToStart(TStep& step, QByteArrayView payload);
    void takeState(TStep& step, QByteArrayView payload);
    void changed(TStep& step, const TSpiel& before, bool own) const;
    void nextMove(TStep& step, QByteArrayView payload);
    void gameOver(TStep& step, QByteArrayView payload);
    void send(TStep& step, TPlayerCode code, const QByteArray& payload);
    void startRequest(TStep& step);
    void fireShot(TStep& step, const QString& angleText, const QString& speedText);
    bool hasOwnSlot() const;
    void showAiming(TStep& step, bool visible);
    void withdrawAimingUnlessMayFire(TStep& step);
    void takeChatLine(TStep& step, const QString& line);
    void lost(TStep& step);

    void turnGiven(TStep& step);
    void startCountdown(TStep& step, std::int32_t seconds);
    void stopCountdown(TStep& step);
    void countdownDue(TStep& step);

    void beginReconnect(TStep& step, const QString& target);
    void attempt(TStep& step);
    void attemptDue(TStep& step);
    void attemptFailed(TStep& step, bool refused);
    void giveUp(TStep& step);
    void stopReconnect();

    void autoWelcomed(TStep& step, bool gameRunning);
    void autoNextMove(TStep& step);
    void autoGameOver(TStep& step);
    void autoInvited(TStep& step);
    void planFire(TStep& step);
    void autoFire(TStep& step);
    void autoStart(TStep& step);
    void autoLeave(TStep& step);
    void stopAutoWaits();
    TPlayerOutput finish(TStep& step) const;
    std::optional<TPlayerTime> wakeUp() const;

    TSpiel m_spiel;
    THostMessageFramer m_framer;
    QString m_nick;
    QByteArray m_prefix;
    std::int32_t m_playerNo = 0;
    TPlayState m_state = TPlayState::Idle;
    std::int32_t m_showFullPath = 0;
    bool m_gameFull = false;
    // The last welcome's slot was read.
    bool m_slotRead = false;
    bool m_hostLost = false;
    // The farewell was sent.
    bool m_left = false;
    std::optional<std::uint64_t> m_rejoinToken;

    // The last next move let this player fire, and nothing took the turn since: a turn is
    // new when this is not so. Firing together, the own shot ends the turn it was fired in;
    // taking turns, the same turn told again after the shot is no new one.
    bool m_onTurn = false;
    std::int32_t m_turnLimitS = 0;
    std::int32_t m_secondsLeft = 0;
    TPlayerTime m_nextSecondAt = 0;

    TReconnectPlan m_plan;
    // The connection is lost and the player may come back ("Neu verbinden" offered).
    bool m_comingBack = false;
    bool m_reconnecting = false;
    std::int32_t m_attempts = 0;
    QString m_target;
    // Since the window of attempts began; the next attempt, one interval after the last began.
    TPlayerTime m_windowStart = 0;
    TPlayerTime m_nextAttemptAt = 0;

    std::optional<TAutoPlay> m_auto;
    TAutoAim* m_aim = nullptr;
    std::optional<TPlayerTime> m_fireAt;
    std::int64_t m_fireWaitMs = 0;
    std::optional<TPlayerTime> m_startAt;
    // An invitation (or a game over with start) that no start has answered yet.
    bool m_invited = false;
    // A start sent that the host has not answered with a state yet. A further invitation
    // meanwhile crossed it on the way and is the same one: a second start right behind the
    // first would restart the game, or arrive glued to the first.
    bool m_startSent = false;
    // A shot sent that no state from the host has shown yet. In fire-together mode every
    // shot brings a next move for everybody; firing again before the own shot came back would
    // multiply the shots of all computer players with each round.
    bool m_shotPending = false;
    // The running game has the own gun in it (a player that joined a running game has not).
    bool m_inGame = false;
    std::int32_t m_gamesPlayed = 0;
};

} // namespace krachberg
