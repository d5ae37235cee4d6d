#pragma once

#include "bot/Aim.h"
#include "bot/BotOptions.h"
#include "client/PlayerSession.h"
#include "toolkit/ConnectFailure.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace krachberg {

class TClientSocket;

// A computer player: a client of the host like any player window, and like it an adapter of
// the player's session (client/PlayerSession.h), without any window. The session reads what
// the host sends, keeps the copy of the game, decides the player's slot and turn and, playing
// by itself, when to start and fire; the computer player aims for it (bot/Aim.h) and carries
// out what it returns on its socket and its one timer. Its shots always name its own slot, and
// only while the turn test lets it fire. Without a slot of 1..10 from the last welcome it
// neither starts nor fires.
class TBot : public QObject, private TAutoAim {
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
    bool isReconnecting() const { return m_session.isReconnecting(); }
    const TPlayerSession& session() const { return m_session; }
    const QString& nick() const { return m_options.nick; }

    TClientSocket* cs;

    // The games it played to their game over so far.
    std::int32_t gamesPlayed() const { return m_session.gamesPlayed(); }
    // How long the shot it has planned waits in all, or -1 when none is planned.
    std::int64_t plannedFireWaitMs() const { return m_session.plannedFireWaitMs(); }

signals:
    // What a player would see: the status texts, chat lines, the own shots.
    void logLine(const QString& line);
    // The connection ended (the host closed it or it broke) and it did not come back, or the
    // computer player left after its games.
    void finished();

private:
    void connected();
    void connectionLost();
    void connectFailed(TConnectFailure failure);
    void timerDue();
    void apply(const TPlayerOutput& output);
    void carryOut(const player::TEffect& effect);
    std::int64_t now() const { return m_clock.elapsed(); }

    TShot aim(const TSpiel& spiel, std::int32_t slot) override;
    std::int64_t reactionMs(TGameMode gameMode) override;

    TBotOptions m_options;
    TPlayerSession m_session;
    TAimer m_aimer;
    TReactionTime m_reaction;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_hasBeenConnected = false;
};

} // namespace krachberg
