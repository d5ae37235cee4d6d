#pragma once

#include "bot/Aim.h"
#include "client/ClientHandler.h"
#include "protocol/Messages.h"
#include "toolkit/DefaultPort.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace krachberg {

class TClientSocket;

struct TBotOptions {
    QString Address;
    std::uint16_t Port = DefaultPort;
    QString Nick = QStringLiteral("Computer");
    std::int32_t Level = 3;
    // Asks to start a game when the host invites to one, and starts the next one after the
    // game over of a game it played.
    bool Start = false;
    // How long it waits before each shot and before asking to start, so that people can
    // follow the game. Any value is safe: below 0 counts as 0.
    std::int32_t DelayMs = 800;
    // Leaves after this many games that it played to their game over; 0 plays on.
    std::int32_t Games = 0;
    // Seeds the aim error of levels 1 and 2.
    std::uint32_t Seed = 0;
};

// A computer player: a client of the host like any player window, with the window's own
// message handling and its own copy of the game, and without any window. It aims by searching
// shots on that copy (bot/Aim.h) and fires through the handler, so its shots always name its
// own slot, and only while the turn test lets it fire.
class TBot : public QObject, private TClientView {
    Q_OBJECT

public:
    explicit TBot(const TBotOptions& options, QObject* parent = nullptr);
    ~TBot() override;

    // Starts connecting to the host and returns at once.
    void Open();
    bool isConnected() const;
    const TClientHandler& handler() const { return m_handler; }

    TClientSocket* cs;

    // The games it played to their game over so far.
    std::int32_t gamesPlayed() const { return m_gamesPlayed; }

signals:
    // What a player would see: the status texts, chat lines, the own shots.
    void logLine(const QString& line);
    // The connection ended: the host closed it or it broke, or the computer player left after
    // its games.
    void finished();

private:
    void csRead(const QByteArray& bytes);
    void handleMessage(const QByteArray& message);
    void nextMove();
    void gameOver();
    // An invitation to start, or a game over with --start: one start after the delay.
    void invited();
    void planFire();
    void fireNow();
    void startNow();
    void leaveGame();
    void stopTimers();

    void showStart(bool) override {}
    void showAiming(bool) override {}
    void setStatusText(const QString& text) override;
    void appendChatLine(const QString& line) override;
    QString nickName() const override { return m_options.Nick; }
    void send(const QByteArray& message) override;

    TBotOptions m_options;
    TClientHandler m_handler;
    THostMessageFramer m_framer;
    TAimer m_aimer;
    QTimer m_fireTimer;
    QTimer m_startTimer;
    // The slot 1..10 that the last welcome gave, or 0: a welcome without a slot in 1..10
    // ("001:5,0", "001:5,abc", "001:", a full host's -1) gives none, and without one the
    // computer player neither starts nor fires.
    std::int32_t m_slot = 0;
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
    // It left on its own after its games: the end of the connection is no lost host.
    bool m_leaving = false;
};

} // namespace krachberg
