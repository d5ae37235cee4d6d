#pragma once

#include "client/PlayerSession.h"
#include "toolkit/ErrorReport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace krachberg::test {

// A player without a window or a socket: drives a player session with a clock of its own and
// keeps what it shows, sends and cues, and each notice of what it handled with what had been
// shown and sent by then. Time passes only when the test passes it (passTime), every wake-up
// the session asked for on the way taken in turn. What a computer player sees.
class TRecordingPlayer {
public:
    TRecordingPlayer() { session.setNickName(QStringLiteral("Robo")); }

    void read(QByteArrayView bytes) { apply(session.read(bytes, now)); }
    void start() { apply(session.start(now)); }
    void fire(const QString& angle, const QString& speed) { apply(session.fire(angle, speed, now)); }
    void chat(const QString& text) { apply(session.chat(text, now)); }
    void leave() { apply(session.leave(now)); }
    void hostLost() { apply(session.connectionLost(Target, now)); }
    void connectionOpened() { apply(session.connectionOpened(now)); }
    void connectFailed(TConnectFailure failure) { apply(session.connectFailed(Target, failure, now)); }
    void reconnectNow() { apply(session.reconnectNow(Target, now)); }

    // Lets ms pass, waking the session at each time it asked for.
    void passTime(std::int64_t ms)
    {
        const TPlayerTime until = now + ms;
        // Every wake-up moves the time on, and a session asks for a few per second at most.
        for (int i = 0; i < MaxWakeUps && wakeUp && *wakeUp <= until; ++i) {
            now = std::max(now, *wakeUp);
            apply(session.timePassed(now));
        }
        now = until;
    }

    bool mayFire() const { return session.mayFire(); }
    std::int32_t ownSlot() const { return session.ownSlot(); }
    std::int32_t PlayerNo() const { return session.PlayerNo(); }
    TPlayState State() const { return session.State(); }
    const TSpiel& Spiel() const { return session.Spiel(); }
    bool isHostLost() const { return session.isHostLost(); }
    void drawPreview(const QString& angle, const QString& speed) const { session.drawPreview(angle, speed); }

    static constexpr const char* Target = "127.0.0.1:5000";
    static constexpr int MaxWakeUps = 100000;

    TPlayerSession session;
    TPlayerTime now = 0;
    std::optional<TPlayerTime> wakeUp;
    // Start begins shown and aiming hidden, so that a test sees each of them change.
    bool startShown = true;
    bool aiming = false;
    bool reconnectShown = false;
    QString status;
    QStringList chatLines;
    QList<QByteArray> sent;
    QStringList notices;
    std::vector<TSound> sounds;
    // The countdown as shown, 0 hidden, and every value it showed.
    std::int32_t countdown = 0;
    std::vector<std::int32_t> countdowns;
    std::int32_t newTurns = 0;
    std::vector<player::TStateChanged> changes;
    // When each connection attempt was asked for.
    std::vector<TPlayerTime> connects;
    bool noReturn = false;
    bool closed = false;
    QStringList log;

private:
    void apply(const TPlayerOutput& output)
    {
        for (const player::TEffect& effect : output.effects)
            std::visit([this](const auto& e) { take(e); }, effect);
        wakeUp = output.wakeUp;
    }

    void take(const player::TSend& e) { sent << e.message; }
    void take(const player::TShowStart& e) { startShown = e.visible; }
    void take(const player::TShowAiming& e) { aiming = e.visible; }
    void take(const player::TStatus& e) { status = e.text; }
    void take(const player::TChatLine& e) { chatLines << e.line; }
    void take(const player::TStateChanged& e) { changes.push_back(e); }
    void take(const player::TPlaySound& e) { sounds.push_back(e.sound); }
    void take(const player::TNewOwnTurn&) { ++newTurns; }
    void take(const player::TCountdown& e)
    {
        countdown = e.secondsLeft;
        countdowns.push_back(e.secondsLeft);
    }
    void take(const player::TShowReconnect& e) { reconnectShown = e.visible; }
    void take(const player::TConnect&) { connects.push_back(now); }
    void take(const player::TClose&) { closed = true; }
    void take(const player::TNoReturn&) { noReturn = true; }
    void take(const player::TLogLine& e) { log << e.line; }
    void take(const player::TError& e) { reportError(e.text); }
    void take(const player::TNotice& e)
    {
        static constexpr const char* Names[] = {"welcomed",       "welcomed running", "waitingForPlayers", "invitedToStart",
                                                "gameStarted",    "nextMove",         "gameOver"};
        notices << QStringLiteral("%1: %2, start %3, aiming %4, sent %5")
                       .arg(QLatin1String(Names[static_cast<int>(e.event)]), status)
                       .arg(startShown)
                       .arg(aiming)
                       .arg(sent.size());
    }
};

} // namespace krachberg::test
