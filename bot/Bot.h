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
    // Asks to start a game when the host invites to one.
    bool Start = false;
    // How long it waits before each shot and before asking to start, so that people can
    // follow the game.
    std::int32_t DelayMs = 800;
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

signals:
    // What a player would see: the status texts, chat lines, the own shots.
    void logLine(const QString& line);
    // The host closed the connection.
    void finished();

private:
    void csRead(const QByteArray& bytes);
    void handleMessage(const QByteArray& message);
    void planFire();
    void fireNow();
    void startNow();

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
    // A shot sent that no state from the host has shown yet. In fire-together mode every
    // shot brings a next move for everybody; firing again before the own shot came back would
    // multiply the shots of all computer players with each round.
    bool m_shotPending = false;
};

} // namespace krachberg
