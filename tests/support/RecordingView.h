#pragma once

#include "client/ClientHandler.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace krachberg::test {

// A player without a window: keeps what the player's handling shows and sends, and each
// notification with what had been shown and sent by then. What a computer player sees.
class TRecordingView : public TClientView {
public:
    void showStart(bool visible) override { start = visible; }
    void showAiming(bool visible) override { aiming = visible; }
    void setStatusText(const QString& text) override { status = text; }
    void appendChatLine(const QString& line) override { chat << line; }
    QString nickName() const override { return QStringLiteral("Robo"); }
    void send(const QByteArray& message) override { sent << message; }

    void welcomed(bool gameRunning) override { notice(gameRunning ? "welcomed running" : "welcomed"); }
    void waitingForPlayers() override { notice("waitingForPlayers"); }
    void invitedToStart() override { notice("invitedToStart"); }
    void gameStarted() override { notice("gameStarted"); }
    void nextMove() override { notice("nextMove"); }
    void gameOver() override { notice("gameOver"); }

    // Start begins shown and aiming hidden, so that a test sees each of them change.
    bool start = true;
    bool aiming = false;
    QString status;
    QStringList chat;
    QList<QByteArray> sent;
    QStringList notices;

private:
    void notice(const char* name)
    {
        notices << QStringLiteral("%1: %2, start %3, aiming %4, sent %5")
                       .arg(QLatin1String(name), status)
                       .arg(start)
                       .arg(aiming)
                       .arg(sent.size());
    }
};

} // namespace krachberg::test
