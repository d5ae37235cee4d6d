#pragma once

#include "client/PlayerFrame.h"
#include "client/PlayerSession.h"
#include "client/Sound.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace krachberg {

class TClientSocket;
class TFlightAnimation;
class TLabeledEdit;
class TPlayedGameSink;
class TPlayerRecorder;

// The player window: the battlefield above, a panel with aiming, start, refresh and chat
// below, the status bar along the bottom. It lives on the host's messages through its own
// connection cs; the lobby that opens it sets cs's address (and port), opens it and then puts
// the nick name into the caption. When the connection to the host is lost, the window offers
// "Neu verbinden" and tries to come back by itself, to the same address and port with the same
// nick name. The window decides nothing: it hands what the host sends, what the player does and
// the time to its player session (client/PlayerSession.h) and shows what that returns; its
// one timer wakes the session when it asks to be woken.
class TFormClient : public TPlayerFrame {
    Q_OBJECT

public:
    explicit TFormClient(QWidget* parent = nullptr);
    ~TFormClient() override;

    const TPlayerSession& session() const { return m_session; }
    // The proof of a player coming back, presented at the welcome (before join()).
    void setRejoinToken(std::optional<std::uint64_t> token) { m_session.setRejoinToken(token); }
    // Opens the connection to cs's address and port; while it is being made the status line
    // says so ("Verbinde mit 192.168.1.20:5000 ...").
    void join();
    // The status text of a join under way to target ("host:port").
    static QString joiningNotice(const QString& target);
    // How often and for how long it tries to come back; tests try faster.
    void setReconnectTiming(std::int32_t intervalMs, std::int32_t windowMs);

    // Where the games this window plays are recorded (client/PlayerRecorder.h); none by
    // default. The window owns it from then on.
    void setRecorder(std::unique_ptr<TPlayedGameSink> sink);
    bool isRecording() const;
    // The setting's key: whether a lobby's player windows record their games (on unless
    // turned off).
    static constexpr const char* RecordSetting = "player/record";

    // Where the sounds go; none by default, and then the window is silent. The sink must
    // outlive the window or be taken away first.
    void setSoundSink(TSoundSink* sink) { m_sound = sink; }
    // The flight being shown, or null.
    TFlightAnimation* flightAnimation() const { return m_animation.get(); }
    // The window's one timer: the animation's next frame while a flight is shown, and the
    // session's wake-up when it has come.
    void timerDue();
    // The animation's next frame.
    void animationFrame();
    // The clock the window runs by (the flights, the countdown, coming back), in milliseconds
    // from any fixed point; a steady clock unless a test hands in its own.
    void setClock(std::function<std::int64_t()> nowMs) { m_nowMs = std::move(nowMs); }

    // The setting's keys; their values are kept between runs.
    static constexpr const char* FlightSetting = "player/flight";
    static constexpr const char* SoundSetting = "player/sound";
    static constexpr const char* VolumeSetting = "player/volume";

    // The controls, named as the players' manual and the lobby know them; each one's Qt
    // object name is its name.
    TClientSocket* cs;
    TLabeledEdit* E_Winkel;
    TLabeledEdit* E_Speed;
    QSlider* tb_winkel;
    QSlider* tb_speed;
    QPushButton* B_Starten;
    QPushButton* B_Feuern;
    QPushButton* B_Refresh;
    QLineEdit* E_Chat;
    QPushButton* BitBtn1;
    QLabel* Label1;
    // "Neu verbinden": shown while the connection to the host is lost, in the place of Start.
    QPushButton* B_NeuVerbinden;
    // Shows the shell's flight before a new state; remembered between runs.
    QCheckBox* CB_Flug;
    // Sound on (checked) or muted, and its volume 0..100; remembered between runs.
    QCheckBox* CB_Ton;
    QSlider* tb_lautstaerke;
    // The seconds left of the own turn, in the status line while the host's clock runs.
    QLabel* L_Countdown;

signals:
    // The turn came while the window was not active; the desktop was asked to show it.
    void attentionRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void createAimingControls();
    void createSettingControls();
    void chainTabOrder();
    void anchorControls();
    void connectHandlers();
    void placeControls();

    void FormCreate();
    void FormClose();
    void FormResize();
    // True when the key was taken and the focused control must not see it.
    bool FormKeyDown(QObject* target, QKeyEvent* event);
    void csRead(const QByteArray& bytes);
    // The host closed the connection, or it broke.
    void csDisconnect();
    void csConnect();
    void B_NeuVerbindenClick();
    void showChatUsable(bool usable);
    // The connection could not be made.
    void csConnectFailed(TConnectFailure failure);
    void B_StartenClick();
    void B_FeuernClick();
    void B_RefreshClick();
    void BitBtn1Click();
    void tb_winkelChange();
    void tb_speedChange();
    void E_WinkelChange();
    void E_SpeedChange();
    void Label1DblClick();

    void CB_FlugClick();
    void CB_TonClick();
    void tb_lautstaerkeChange();
    void loadSettings();

    // Ends the flight being shown, without drawing anything.
    void stopAnimation();
    void play(TSound sound);

    // Carries out what the session returned, and sets the timer for its wake-up.
    void apply(const TPlayerOutput& output);
    void carryOut(const player::TEffect& effect);
    void showState(const player::TStateChanged& change);
    void showCountdown(std::int32_t secondsLeft);
    void ownTurn();
    void showAiming(bool visible);
    std::int64_t now() const { return m_nowMs(); }
    // Sets the timer for the next frame or the session's wake-up, whichever comes first.
    void planTimer();

    TPlayerSession m_session;
    // When the session next needs the time.
    std::optional<std::int64_t> m_wakeUp;
    QTimer m_timer;
    std::unique_ptr<TPlayedGameSink> m_recordSink;
    std::unique_ptr<TPlayerRecorder> m_recorder;
    TSoundSink* m_sound = nullptr;
    std::unique_ptr<TFlightAnimation> m_animation;
    QElapsedTimer m_steadyClock;
    std::function<std::int64_t()> m_nowMs;
    // When the flight being shown began, by that clock.
    std::int64_t m_animationStartMs = 0;
    // The shot being shown is the player's own; it damages a gun; its explosion has sounded.
    bool m_animationOwn = false;
    bool m_animationHits = false;
    bool m_exploded = false;
    bool m_closed = false;
};

} // namespace krachberg
