#pragma once

#include "bot/Aim.h"
#include "bot/BotDefaults.h"
#include "client/ClientHandler.h"
#include "client/Reconnect.h"
#include "toolkit/DefaultPort.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace krachberg {

class TClientSocket;

struct TBotOptions {
    // The host's address, or an invitation code or its link (toolkit/ClientSocket.h).
    QString address;
    // Where a bare code is looked up: "HOST" or "HOST:PORT"; empty for none.
    QString coordinator;
    std::uint16_t port = DefaultPort;
    QString nick = QString::fromUtf8(DefaultBotNick.data(), qsizetype(DefaultBotNick.size()));
    std::int32_t level = DefaultBotLevel;
    // Asks to start a game when the host invites to one, and starts the next one after the
    // game over of a game it played.
    bool start = false;
    // How long it waits before each shot and before asking to start, so that people can
    // follow the game; firing together at levels 1 and 2 it waits at least a person's
    // reaction time before a shot. Any value is safe: below 0 counts as 0.
    std::int32_t delayMs = DefaultBotDelayMs;
    // Leaves after this many games that it played to their game over; 0 plays on.
    std::int32_t games = 0;
    // Seeds the aim error of levels 1 and 2.
    std::uint32_t seed = 0;
    // How long it tries to come back when its connection to the host is lost, in seconds, as
    // a player window does (client/Reconnect.h); 0 ends it with the connection. A host that
    // refuses the connection has ended, and so does the computer player then.
    std::int32_t reconnectS = 0;
    // How often it tries; tests try faster.
    std::int32_t reconnectIntervalMs = ReconnectIntervalMs;
};

// A computer player: a client of the host like any player window, and like it one view of the
// player's message handling (client/ClientHandler.h), without any window. The handler reads
// what the host sends, keeps the copy of the game and decides the player's slot and turn; the
// computer player learns what it handled through the view's notifications and only chooses
// when to act. It aims by searching shots on the handler's copy (bot/Aim.h) and starts and
// fires through the handler, so its shots always name its own slot, and only while the turn
// test lets it fire. Without a slot of 1..10 from the last welcome it neither starts nor
// fires.
class TBot : public QObject, private TClientView {
    Q_OBJECT

public:
    explicit TBot(const TBotOptions& options, QObject* parent = nullptr);
    ~TBot() override;

    // Starts connecting to the host and returns at once.
    void open();
    // Says goodbye to the host and ends (finished), also while it tries to come back.
    void leave();
    bool isConnected() const;
    // A connection to the host was made at some time: failures since are no failure to join.
    bool hasBeenConnected() const { return m_hasBeenConnected; }
    // Trying to come back after the connection was lost.
    bool isReconnecting() const { return m_reconnect.isActive(); }
    const TClientHandler& handler() const { return m_handler; }
    const QString& nick() const { return m_options.nick; }

    TClientSocket* cs;

    // The games it played to their game over so far.
    std::int32_t gamesPlayed() const { return m_gamesPlayed; }
    // How long the shot it has planned waits in all, or -1 when none is planned.
    std::int32_t plannedFireWaitMs() const { return m_fireTimer.isActive() ? m_fireTimer.interval() : -1; }

signals:
    // What a player would see: the status texts, chat lines, the own shots.
    void logLine(const QString& line);
    // The connection ended (the host closed it or it broke) and it did not come back, or the
    // computer player left after its games.
    void finished();

private:
    // An invitation to start, or a game over with --start: one start after the delay.
    void invited();
    void planFire();
    void fireNow();
    void startNow();
    void leaveGame();
    void stopTimers();
    void connected();
    void connectionLost();

    void showStart(bool) override {}
    void showAiming(bool) override {}
    void setStatusText(const QString& text) override;
    void appendChatLine(const QString& line) override;
    QString nickName() const override { return m_options.nick; }
    void send(const QByteArray& message) override;
    void welcomed(bool gameRunning) override;
    void waitingForPlayers() override;
    void invitedToStart() override;
    void gameStarted() override;
    void nextMove() override;
    void gameOver() override;

    TBotOptions m_options;
    TClientHandler m_handler;
    TAimer m_aimer;
    TReactionTime m_reaction;
    TReconnect m_reconnect;
    QTimer m_fireTimer;
    QTimer m_startTimer;
    // An invitation (or a game over with --start) that no start has answered yet.
    bool m_invited = false;
    // A start sent that the host has not answered with a state yet. A further invitation
    // meanwhile crossed it on the way and is the same one: a second start right behind the
    // first would restart the game, or arrive glued to the first.
    bool m_startSent = false;
    // A shot sent that no state from the host has shown yet. In fire-together mode every
    // shot brings a next move for everybody; firing again before the own shot came back would
    // multiply the shots of all computer players with each round.
    bool m_shotPending = false;
    // Take turns: the last next move gave this player the turn. A turn is a new one only when
    // the state before did not give it.
    bool m_onTurn = false;
    // The running game has the own gun in it (a player that joined a running game has not).
    bool m_inGame = false;
    std::int32_t m_gamesPlayed = 0;
    bool m_hasBeenConnected = false;
    // The farewell is sent: the end of the connection that follows is its own doing.
    bool m_leaving = false;
};

} // namespace krachberg
