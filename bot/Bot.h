#pragma once

#include "bot/Aim.h"
#include "bot/BotDefaults.h"
#include "client/PlayerSession.h"
#include "toolkit/ConnectFailure.h"
#include "toolkit/DefaultPort.h"

#include <QElapsedTimer>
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
    // a player window does (client/PlayerSession.h); 0 ends it with the connection. A host that
    // refuses the connection has ended, and so does the computer player then.
    std::int32_t reconnectS = 0;
    // How often it tries; tests try faster.
    std::int32_t reconnectIntervalMs = ReconnectIntervalMs;
};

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
