#pragma once

#include "client/PlayerFrame.h"
#include "client/PlayerSession.h"
#include "client/ReplayTimeline.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class QPushButton;

namespace krachberg {

// A state stays at least so long in the replay window (at normal speed) before the next flight
// starts, also where the players fired faster than that.
inline constexpr std::int32_t ReplayStatePauseMs = 500;

// The replay window: a recorded game as a player window shows it to a spectator, a player
// without a slot of its own. The recorded messages go through the player's own session
// (client/PlayerSession.h) at the pace they were recorded at, so the battlefield, the
// status texts and the chat lines are those of the game; before each state that a shot
// brought, the shell's flight is drawn step by step over the state it was fired on. Below the
// battlefield: "Pause" (then "Weiter"), the speed (×1, ×2, ×4) and "Nächster Schuss", which
// shows everything up to the state after the next shot at once.
class TFormReplay : public TPlayerFrame {
    Q_OBJECT

public:
    TFormReplay(TRecording recording, const QString& name, QWidget* parent = nullptr);
    ~TFormReplay() override;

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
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

    TReplayTimeline m_timeline;
    std::vector<TReplayStep> m_steps;
    std::size_t m_next = 0;
    TPlayerSession m_session;
    QTimer m_timer;
    bool m_paused = false;
    std::int32_t m_speed = 1;
};

} // namespace krachberg
