#pragma once

#include "model/Spiel.h"
#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"
#include "toolkit/ClientSocket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace krachberg {

class TSurface;

// What the message handling needs of whoever shows the game to a player: the player window,
// or a computer player without any window. It reacts; the handler decides.
class TClientView {
public:
    virtual ~TClientView() = default;

    // The "Start" button.
    virtual void showStart(bool visible) = 0;
    // The aiming controls, always together: fire button, angle and speed edits, track bars.
    // Shown exactly while the player may fire.
    virtual void showAiming(bool visible) = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void appendChatLine(const QString& line) = 0;
    // The player's nick name: the window's caption.
    virtual QString nickName() const = 0;
    // One complete message for the host, to be written in one send.
    virtual void send(const QByteArray& message) = 0;
    // The copy of the game has just changed from `before`: a state taken, or the own shot
    // flown. A view that shows the way there itself (the shell's flight, then the new state)
    // returns true; otherwise the handler draws the new state at once.
    virtual bool showChange(const TSpiel& before)
    {
        static_cast<void>(before);
        return false;
    }

    // What the handler has just handled, for a view that plays by itself (the computer
    // player). Each comes after the handler's whole reaction to the message, so the handler's
    // state already tells the rest; a message that failed tells nothing. The player window
    // shows what it is told above and needs none of these.

    // A welcome, also one that gave no slot of 1..10: Prefix(), PlayerNo() and ownSlot() say
    // what it gave. gameRunning for the welcome into a game that runs already.
    virtual void welcomed(bool gameRunning) { static_cast<void>(gameRunning); }
    // The host waits for more players; no game runs.
    virtual void waitingForPlayers() {}
    // The host invites to start a game.
    virtual void invitedToStart() {}
    // Another player started a game.
    virtual void gameStarted() {}
    // The state of the next move is taken: mayFire() and State() say whether it is ours.
    virtual void nextMove() {}
    virtual void gameOver() {}
};

// The player's play state, as the last next move, own shot, game over or lost host set it.
// The computer player fires only while it is MayFire (and the turn test lets it); the window
// goes by what it is shown.
enum class TPlayState : std::int32_t {
    Idle = 0,    // no game for this player: at the start and after a game ended
    Waiting = 1, // another player's move, own gun out, or own shot sent
    MayFire = 2,
};

inline constexpr const char* GameFullNotice = "Das Spiel ist voll. Kein Platz mehr frei.";
inline constexpr const char* HostLostNotice = "Verbindung zum Server beendet.";

// The status line of a join that failed: "Keine Verbindung zu 192.168.1.20:5000: abgelehnt."
QString connectFailedNotice(const QString& target, TConnectFailure failure);
// The same with the reason a join by an invitation code failed, where there is one
// (TClientSocket::failureReason): "Keine Verbindung zu K7M2-QX9P: Unbekannter Einladungscode."
QString connectFailedNotice(const QString& target, TConnectFailure failure, const QString& reason);

// The player's side of the connection: its own copy of the game, the welcome's id prefix and
// slot, the reaction to every host message and the messages the player sends. The player
// window and the computer player both run exactly this.
//
// Every operation that reads a number from a text throws EConvertError at the step that
// fails; what the steps before it did stays done.
class TClientHandler {
public:
    // The copy of the game draws on paintBox; nullptr draws nothing.
    TClientHandler(TClientView& view, TSurface* paintBox);

    // One read notification. The bytes are cut into messages (a state message is 4 + 247
    // bytes and may come in pieces; any other message runs to the end of its read) and each
    // complete one is handled. A message that fails is reported (reportError) and the ones
    // after it are still handled.
    void read(QByteArrayView bytes);
    // One complete host message.
    void handleMessage(QByteArrayView message);

    // "Start": asks the host to start a game with this player moving first; before the
    // welcome it sends nothing.
    void start();
    // "Feuer": hides the aiming controls, sends the shot with angle and speed as typed, then
    // flies it on the own copy and draws. A player without a slot of 1..10 flies nothing.
    void fire(const QString& angleText, const QString& speedText);
    // The chat line "nick: text", relayed back by the host to everyone.
    void chat(const QString& text);
    // The farewell; the owner closes the connection after it. Nothing is sent or taken any
    // more, and the end of the connection that follows is no lost host.
    void leave();
    // The connection to the host ended or broke. The player is told in the status line (but
    // for a full host, whose notice stays), the aiming controls and Start go, and nothing is
    // sent or taken any more: there is nobody to play with until a new connection.
    void hostLost();
    // A new connection to the host is made after the last one was lost: the player comes
    // back. What the last connection left behind goes (the lost host, a full game, a piece of
    // a message, the id), and the host's welcome on the new one sets Prefix and PlayerNo
    // anew, as on the first connection. The copy of the game stays until a state replaces it.
    // After the farewell nothing comes back.
    void connectionOpened();
    // The connection to the host could not be made: the status line says so with the
    // notice (connectFailedNotice), Start and the aiming controls go, and nothing is sent.
    void connectFailed(const QString& notice);

    // The battlefield as this player sees it.
    void draw() const;
    // Draws, then the aim preview for the shot being aimed: the first steps of its path, or
    // the whole path once the preview was switched.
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
    // The rejoin token the host gave this player (protocol/Rejoin.h), none before it did. It
    // is presented at each welcome after that, before the nick name; setRejoinToken sets the
    // one to present to a host that gave it before (kept from an earlier run).
    std::optional<std::uint64_t> rejoinToken() const { return m_rejoinToken; }
    void setRejoinToken(std::optional<std::uint64_t> token) { m_rejoinToken = token; }

private:
    void welcome(std::int32_t code, QByteArrayView payload);
    void takeState(QByteArrayView payload);
    void nextMove(QByteArrayView payload);
    void send(std::int32_t code, const QByteArray& payload);
    bool hasOwnSlot() const;
    // Hides the aiming controls that a next move showed once this player may fire no more.
    void withdrawAimingUnlessMayFire();

    TClientView& m_view;
    TSpiel m_spiel;
    THostMessageFramer m_framer;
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
};

} // namespace krachberg
