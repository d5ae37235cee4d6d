#pragma once

#include "client/PlayerFrame.h"
#include "client/PlayerSession.h"
#include "client/LiveTimeline.h"
#include "client/ReplayTimeline.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace krachberg {

class TWatchConnection;

// The window's live mode: a host's game watched as it goes.
struct TLiveMode {};

// A state stays at least so long in the replay window (at normal speed) before the next flight
// starts, also where the players fired faster than that.
inline constexpr std::int32_t ReplayStatePauseMs = 500;

// The replay window: a recorded game as a player window shows it to a spectator, a player
// without a slot of its own. The recorded messages go through the player's own
// session (client/PlayerSession.h) at the pace they were recorded at, so the battlefield, the
// status texts and the chat lines are those of the game; before each state that a shot
// brought, the shell's flight is drawn step by step over the state it was fired on. Below the
// battlefield: "Pause" (then "Weiter"), the speed (×1, ×2, ×4) and "Nächster Schuss", which
// shows everything up to the state after the next shot at once.
class TFormReplay : public TPlayerFrame {
    Q_OBJECT

public:
    TFormReplay(TRecording recording, const QString& name, QWidget* parent = nullptr);
    // Live: the game of the host whose spectators' port is at target ("host:port"), as it
    // goes, from game to game ("Live" beside the chat; client/LiveTimeline.h). The window
    // connects at once. When the host ends the stream the status line says "Das Spiel ist
    // beendet."; "Speichern" keeps what came as a recording.
    TFormReplay(TLiveMode, const QString& target, QWidget* parent = nullptr);
    ~TFormReplay() override;

    bool isLive() const { return m_live != nullptr; }
    const TLiveTimeline* liveTimeline() const { return m_live.get(); }
    // Live: the stream has ended, or never began.
    bool liveEnded() const { return m_liveEnded; }
    // Live: writes what came so far into a recording file; false with the reason.
    bool saveRecording(const QString& path, QString* why = nullptr) const;

    const TPlayerSession& session() const { return m_session; }
    const TReplayTimeline& timeline() const { return m_timeline; }
    // Steps shown so far, and all there are.
    std::size_t position() const { return m_next; }
    std::size_t stepCount() const { return m_steps.size(); }
    bool isFinished() const { return m_next >= m_steps.size(); }
    bool isPaused() const { return m_paused; }
    std::int32_t speed() const { return m_speed; }

    QPushButton* B_Pause;
    QPushButton* B_Tempo;
    QPushButton* B_NaechsterSchuss;
    // Live only.
    QLabel* L_Live = nullptr;
    QPushButton* B_Speichern = nullptr;

signals:
    // Live: the connection could not be made; text is the status line's.
    void liveFailed(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    void liveMessages(std::vector<TRecordedMessage> messages);
    void endLive(const QString& text);
    void B_SpeichernClick();
    void B_PauseClick();
    void B_TempoClick();
    void B_NaechsterSchussClick();
    // Shows the next step and plans the one after it.
    void tick();
    void perform(const TReplayStep& step);
    void plan();
    void showControls();
    // The recorded time until the next step after the one just shown.
    std::int32_t waitAfter(std::size_t shown) const;

    // Shows what the session made of a message: the status, chat lines and states; a
    // spectator sends nothing and hears nothing.
    void showOutput(const TPlayerOutput& output);
    void setStatusText(const QString& text);

    TReplayTimeline m_timeline;
    std::vector<TReplayStep> m_steps;
    std::size_t m_next = 0;
    TPlayerSession m_session;
    QTimer m_timer;
    bool m_paused = false;
    std::int32_t m_speed = 1;
    std::unique_ptr<TLiveTimeline> m_live;
    std::unique_ptr<TWatchConnection> m_watch;
    bool m_liveEnded = false;
};

} // namespace krachberg
