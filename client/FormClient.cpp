/*
 * Turns button clicks, key presses, socket events and a timer into calls on m_session, and carries
 * out what the session answers. The answers go through apply(), which hands each effect to the
 * socket, the controls, the sound or the flight animation and then notes when the session wants to
 * be woken. One single-shot timer serves both the flight's frames and that wake-up, so planTimer()
 * has to run whenever either may have changed. Bytes that arrive go to the session first and then,
 * if there is one, to the recorder. FormClose() sets m_closed, and from then on the socket and
 * timer handlers return without touching the session.
 */
#include "client/FormClient.h"

#include "client/ButtonPictures.h"
#include "client/FlightAnimation.h"
#include "client/Help.h"
#include "client/PlayerRecorder.h"
#include "client/LabeledEdit.h"
#include "model/Replay.h"
#include "model/Spiel.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/DesignLayout.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/Fonts.h"
#include "toolkit/MessageBoxReport.h"
#include "toolkit/Named.h"
#include "toolkit/PaintBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

namespace krachberg {

namespace {

// About sixty frames a second: the shell moves smoothly, and a frame costs little.
constexpr int FrameIntervalMs = 16;
// Both the top of the volume bar and the divisor in play(), so that the bar's full range becomes a
// volume of 0 to 1.
constexpr int MaxVolume = 100;
constexpr int DefaultVolume = 70;

// German needs its own form for exactly one second; showCountdown() never asks for 0 or less.
QString secondsLeftText(int seconds)
{
    if (seconds == 1)
        return QStringLiteral("Noch 1 Sekunde");
    return QStringLiteral("Noch %1 Sekunden").arg(seconds);
}

QPushButton* pictureButton(const QString& caption, const QPixmap& picture, QWidget* parent)
{
    // The parent owns the button. The icon size is set to the picture's own, since a button
    // otherwise fits its icon into the style's default size.
    auto* button = new QPushButton(caption, parent);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    return button;
}

// A track bar that repaints, when its value changes, only the stretch between the old and the
// new handle (the handle and the groove's highlight change there) instead of all its ticks and
// the controls it overlaps.
class TTrackBar : public QSlider {
public:
    TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void sliderChange(SliderChange change) override
    {
        // The base class repaints the whole bar, so a changed value must not reach it. Other
        // changes, such as a new range, may move the handle too: they note its new place and take
        // the full repaint.
        if (change != SliderValueChange) {
            m_handle = handleRect();
            QSlider::sliderChange(change);
            return;
        }
        const QRect handle = handleRect();
        // A margin for the handle's frame and shadow.
        constexpr int HandleMargin = 2;
        // The slider already holds its new value here, while m_handle still has the old place. A
        // handle that moves from columns 40-49 to 60-69 gives the union 40-69 and, with the
        // margin, a repaint of 38-71. Leaving out the old place would leave a stale handle on the
        // screen.
        const QRect changed = (m_handle | handle).adjusted(-HandleMargin, 0, HandleMargin, 0);
        update(QRect(changed.left(), 0, changed.width(), height()));
        m_handle = handle;
    }

    // A new width moves the handle without a change of value. Without this the next change would
    // clear the stretch from where the handle stood at the old width.
    void resizeEvent(QResizeEvent* event) override
    {
        QSlider::resizeEvent(event);
        m_handle = handleRect();
    }

private:
    QRect handleRect() const
    {
        // The style is asked, because the handle's size and travel differ from one style to
        // another.
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }

    // Where the handle was last painted.
    QRect m_handle;
};

QSlider* trackBar(int maximum, int position, QWidget* parent)
{
    auto* bar = new TTrackBar(parent);
    // The range comes before the value: a slider starts with 0 to 99 and would cut a larger
    // position to that.
    bar->setRange(0, maximum);
    bar->setValue(position);
    bar->setSingleStep(1);
    // A click beside the handle or a page key moves by one as well, not by the usual ten.
    bar->setPageStep(1);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(1);
    return bar;
}

bool isEnter(const QKeyEvent* key)
{
    // Qt tells the main Enter key (Key_Return) from the one on the keypad (Key_Enter); both count.
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A timer's interval until `at`: never below 0, never beyond what a timer takes.
int intervalUntil(std::int64_t at, std::int64_t now)
{
    // Clamped in 64 bits before the cast, so that a far-off time can't wrap. A time already past,
    // say 1500 when it is 2000, gives 0 and the timer fires at once.
    return static_cast<int>(std::clamp<std::int64_t>(at - now, 0, std::numeric_limits<int>::max()));
}

} // namespace

// The order matters. The title is set first because FormCreate() takes the nick name from it, the
// controls exist before anything places or fills them, and the settings are loaded before the
// handlers are connected, so that setting the volume bar doesn't write the value straight back.
TFormClient::TFormClient(QWidget* parent) : TPlayerFrame(parent)
{
    setWindowTitle(QStringLiteral("----------------------"));
    move(500, 110);

    m_steadyClock.start();
    m_nowMs = [this] { return m_steadyClock.elapsed(); };
    createControls();
    anchorControls();
    describePlayerWindow(*this);
    installHelp(this);
    placeControls();
    FormCreate();
    loadSettings();
    connectHandlers();
}

TFormClient::~TFormClient()
{
    // The recorder tells its sink nothing more once the window goes.
    m_recorder.reset();
}

void TFormClient::createControls()
{
    cs = named(new TClientSocket(this), "cs");

    // The aiming controls stay in view while a box tells of a broken connection.
    keepClearOfErrorBoxes(Panel1);
    // These hold the edits whose text B_FeuernClick() and the preview read, and the bars that
    // write into them.
    createAimingControls();

    B_Starten = named(pictureButton(QStringLiteral("Start"), startPicture(), Panel1), "B_Starten");
    B_Starten->setGeometry(114, 0, 81, 33);

    B_Feuern = named(pictureButton(QStringLiteral("Feuer"), firePicture(), Panel1), "B_Feuern");
    B_Feuern->setGeometry(32, 0, 81, 33);

    B_Refresh = named(pictureButton(QString(), refreshPicture(), Panel1), "B_Refresh");
    B_Refresh->setGeometry(0, 1, 33, 32);

    E_Chat = named(new QLineEdit(Panel1), "E_Chat");
    E_Chat->setGeometry(80, 61, 369, 19);

    M_Chat->setGeometry(8, 83, 441, 57);

    BitBtn1 = named(pictureButton(QStringLiteral("Send"), sendPicture(), Panel1), "BitBtn1");
    BitBtn1->setGeometry(0, 49, 73, 32);

    // Chat goes to the host: not before the connection is made, nor while it is lost.
    showChatUsable(false);

    // The same rectangle as B_Starten, and created after it, so this button lies on top should
    // both be visible.
    B_NeuVerbinden = named(new QPushButton(QStringLiteral("Neu verbinden"), Panel1), "B_NeuVerbinden");
    B_NeuVerbinden->setGeometry(114, 0, 81, 33);
    B_NeuVerbinden->hide();

    // A corner without text whose double click eventFilter() catches. It is a child of the window,
    // not of the panel, and is raised so that no sibling covers it and takes the click.
    Label1 = named(new QLabel(this), "Label1");
    Label1->setGeometry(0, 0, 33, 25);
    Label1->raise();

    // Has to come before the loop at the end: findChildren() finds the controls that exist by
    // then, and a later one would get no key filter.
    createSettingControls();

    // Hidden until the session sends TShowAiming. The angle's edit (columns 125-189) lies within
    // the place of B_Starten (114-194), so the two are not meant to be seen together.
    B_Feuern->hide();
    E_Winkel->hide();
    E_Speed->hide();
    tb_winkel->hide();
    tb_speed->hide();
    chainTabOrder();

    // The window sees every key before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// The angle and the speed, each an edit over its track bar.
void TFormClient::createAimingControls()
{
    E_Winkel = named(new TLabeledEdit(QStringLiteral("Winkel:"), Panel1), "E_Winkel");
    E_Winkel->editLabel()->setObjectName(QStringLiteral("E_WinkelLabel"));
    E_Winkel->setGeometry(125, 16, 65, 19);
    E_Winkel->setText(QStringLiteral("90"));

    E_Speed = named(new TLabeledEdit(QStringLiteral("Speed:"), Panel1), "E_Speed");
    E_Speed->editLabel()->setObjectName(QStringLiteral("E_SpeedLabel"));
    E_Speed->setGeometry(277, 16, 65, 19);
    E_Speed->setText(QStringLiteral("50"));

    tb_winkel = named(trackBar(MaxAimAngle, 90, Panel1), "tb_winkel");
    tb_winkel->setGeometry(77, 32, 161, 17);

    tb_speed = named(trackBar(MaxAimSpeed, 50, Panel1), "tb_speed");
    tb_speed->setGeometry(237, 32, 137, 17);
}

// In the panel's free corner right of the speed bar: the flight, the sound and its volume;
// in the status line the countdown.
void TFormClient::createSettingControls()
{
    CB_Flug = named(new QCheckBox(QStringLiteral("Flug"), Panel1), "CB_Flug");
    CB_Flug->setGeometry(381, 1, 75, 16);
    CB_Flug->setToolTip(QStringLiteral("Den Flug jedes Schusses zeigen"));
    CB_Ton = named(new QCheckBox(QStringLiteral("Ton"), Panel1), "CB_Ton");
    CB_Ton->setGeometry(381, 17, 75, 16);
    CB_Ton->setToolTip(QStringLiteral("Ton an oder aus"));
    tb_lautstaerke = named(new QSlider(Qt::Horizontal, Panel1), "tb_lautstaerke");
    tb_lautstaerke->setGeometry(381, 33, 75, 16);
    tb_lautstaerke->setRange(0, MaxVolume);
    tb_lautstaerke->setToolTip(QStringLiteral("Lautstärke"));

    L_Countdown = named(new QLabel(sb), "L_Countdown");
    // A permanent widget keeps its place at the right while showMessage() texts come and go beside
    // it.
    sb->addPermanentWidget(L_Countdown);
    L_Countdown->hide();
}

void TFormClient::chainTabOrder()
{
    // Each call puts the second control right after the first, so the pairs must follow one
    // another as links of a chain. Hidden controls stay in it and are passed over by the Tab key.
    setTabOrder(E_Winkel, E_Speed);
    setTabOrder(E_Speed, tb_winkel);
    setTabOrder(tb_winkel, tb_speed);
    setTabOrder(tb_speed, B_Starten);
    setTabOrder(B_Starten, B_Feuern);
    setTabOrder(B_Feuern, B_Refresh);
    setTabOrder(B_Refresh, E_Chat);
    setTabOrder(E_Chat, M_Chat);
    setTabOrder(M_Chat, BitBtn1);
    setTabOrder(BitBtn1, CB_Flug);
    setTabOrder(CB_Flug, CB_Ton);
    setTabOrder(CB_Ton, tb_lautstaerke);
}

// A window wider than the design gives the chat, the aiming edits and the track bars the
// room; the sound controls keep to the right edge.
void TFormClient::anchorControls()
{
    setAnchors(E_Chat, {.growX = 1});
    setAnchors(M_Chat, {.growX = 1});
    // The two bars share the extra width. With 100 pixels more, the angle's bar grows by 50, so
    // its middle moves by 25; its edit shifts by 12.5 and grows by 25, which moves its middle by
    // 25 too. The speed's bar shifts by 50 and grows by 50, and its middle and that of its edit
    // both move by 75.
    setAnchors(tb_winkel, {.growX = 0.5});
    setAnchors(tb_speed, {.shiftX = 0.5, .growX = 0.5});
    // Each edit stays over the middle of its bar.
    setAnchors(E_Winkel, {.shiftX = 0.125, .growX = 0.25});
    setAnchors(E_Speed, {.shiftX = 0.625, .growX = 0.25});
    for (QWidget* right : {static_cast<QWidget*>(CB_Flug), static_cast<QWidget*>(CB_Ton),
                           static_cast<QWidget*>(tb_lautstaerke)})
        setAnchors(right, {.shiftX = 1});
    followDesignLayout(Panel1, QSize(DesignWidth, PanelHeight));
}

void TFormClient::connectHandlers()
{
    connect(cs, &TClientSocket::read, this, &TFormClient::csRead);
    connect(cs, &TClientSocket::disconnected, this, &TFormClient::csDisconnect);
    connect(cs, &TClientSocket::connected, this, &TFormClient::csConnect);
    connect(B_NeuVerbinden, &QPushButton::clicked, this, &TFormClient::B_NeuVerbindenClick);
    connect(cs, &TClientSocket::connectFailed, this, &TFormClient::csConnectFailed);
    // Joining by an invitation code: what it does now.
    connect(cs, &TClientSocket::progress, sb, [this](const QString& text) { sb->showMessage(text); });
    connect(B_Starten, &QPushButton::clicked, this, &TFormClient::B_StartenClick);
    connect(B_Feuern, &QPushButton::clicked, this, &TFormClient::B_FeuernClick);
    connect(B_Refresh, &QPushButton::clicked, this, &TFormClient::B_RefreshClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormClient::BitBtn1Click);
    connect(tb_winkel, &QSlider::valueChanged, this, &TFormClient::tb_winkelChange);
    connect(tb_speed, &QSlider::valueChanged, this, &TFormClient::tb_speedChange);
    connect(E_Winkel, &QLineEdit::textChanged, this, &TFormClient::E_WinkelChange);
    connect(E_Speed, &QLineEdit::textChanged, this, &TFormClient::E_SpeedChange);
    // Clicks, not toggles: the setChecked() calls in loadSettings() are no click, so what is
    // stored comes from the player alone.
    connect(CB_Flug, &QCheckBox::clicked, this, &TFormClient::CB_FlugClick);
    connect(CB_Ton, &QCheckBox::clicked, this, &TFormClient::CB_TonClick);
    connect(tb_lautstaerke, &QSlider::valueChanged, this, &TFormClient::tb_lautstaerkeChange);
    // Each firing is planned anew by planTimer(), as the time to the next one varies.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TFormClient::timerDue);
}

void TFormClient::loadSettings()
{
    const QSettings settings;
    CB_Flug->setChecked(settings.value(QLatin1String(FlightSetting), true).toBool());
    CB_Ton->setChecked(settings.value(QLatin1String(SoundSetting), true).toBool());
    // A missing entry gives the default, one that is no number gives 0, and one out of range is
    // pulled in: 250 becomes 100.
    tb_lautstaerke->setValue(std::clamp(settings.value(QLatin1String(VolumeSetting), DefaultVolume).toInt(), 0, MaxVolume));
}

void TFormClient::placeControls()
{
    placeFrame();
}

void TFormClient::FormCreate()
{
    // This replaces the session that may have received the title through changeEvent() during
    // construction, so the nick name has to be given again. Later titles arrive by changeEvent().
    m_session = TPlayerSession(Anzeige);
    m_session.setNickName(windowTitle());
}

void TFormClient::join()
{
    cs->open();
    // The notice is for an attempt still under way. If open() has already ended one way or the
    // other, the status text is left alone.
    if (cs->isConnecting())
        setStatusText(joiningNotice(cs->target()));
}

QString TFormClient::joiningNotice(const QString& target)
{
    return QStringLiteral("Verbinde mit %1 ...").arg(target);
}

void TFormClient::setReconnectTiming(std::int32_t intervalMs, std::int32_t windowMs)
{
    // Replaces the whole plan, so giveUpWhenRefused becomes false whatever it was before.
    m_session.setReconnectPlan({.intervalMs = intervalMs, .windowMs = windowMs, .giveUpWhenRefused = false});
}

void TFormClient::FormClose()
{
    stopAnimation();
    // Comes before the socket is closed, so that whatever the session still sends on leaving has a
    // connection to go out on.
    apply(m_session.leave(now()));
    // Told here, because csDisconnect() returns early once m_closed is set.
    if (m_recorder)
        m_recorder->connectionEnded(m_steadyClock.elapsed());
    // The connection that ends now is the player's own doing, not a lost host.
    m_closed = true;
    // Stopped after apply(), which may have started the timer again for a wake-up.
    m_timer.stop();
    cs->close();
}

void TFormClient::FormResize()
{
    placeControls();
    // The flight keeps pixel positions, covered colours and a shell size measured on the old view,
    // so it can't go on over a new one.
    stopAnimation();
    m_session.draw();
}

// Returns true when the key is used up. Enter on a button presses that button; any other Enter
// sends the chat line and returns false, so that the focused control still gets the key.
bool TFormClient::FormKeyDown(QObject* target, QKeyEvent* event)
{
    if (!isEnter(event))
        return false;
    // A key the focused control leaves alone travels on to its parents; it is looked at only
    // where it was first delivered.
    QWidget* focused = focusWidget();
    // Example: Enter in E_Chat is handled when the edit gets it. If the edit passes it on, the
    // panel and then the window see the same key, and without this test the line would be sent
    // again for each of them.
    if (target != (focused != nullptr ? focused : this))
        return false;
    // The keypad's own modifier is not in the mask, so the keypad's Enter is plain. With Shift,
    // Ctrl or Alt, Enter sends the chat line even from a button.
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    auto* button = qobject_cast<QPushButton*>(target);
    if (plain && button != nullptr) {
        button->click();
        return true;
    }
    BitBtn1Click();
    return false;
}

void TFormClient::csRead(const QByteArray& bytes)
{
    if (m_closed)
        return;
    apply(m_session.read(bytes, now()));
    // The recorder gets the bytes as they came, in whatever pieces. Its times are all taken from
    // m_steadyClock, so they lie on one scale.
    if (m_recorder)
        m_recorder->read(bytes, m_steadyClock.elapsed());
}

void TFormClient::setRecorder(std::unique_ptr<TPlayedGameSink> sink)
{
    // The recorder works on a reference to the sink, so it has to go before the sink it uses is
    // replaced. A null sink leaves no recorder, which ends recording.
    m_recorder.reset();
    m_recordSink = std::move(sink);
    if (m_recordSink)
        m_recorder = std::make_unique<TPlayerRecorder>(*m_recordSink);
}

bool TFormClient::isRecording() const
{
    return m_recorder && m_recorder->isRecording();
}

void TFormClient::csDisconnect()
{
    if (m_closed)
        return;
    if (m_recorder)
        m_recorder->connectionEnded(m_steadyClock.elapsed());
    showChatUsable(false);
    // Whether and when to try again is the session's decision; it comes back as a TConnect effect
    // or a wake-up time.
    apply(m_session.connectionLost(cs->target(), now()));
}

// The first connection, or one that comes back: the host's welcome follows on it.
void TFormClient::csConnect()
{
    if (m_closed)
        return;
    showChatUsable(true);
    apply(m_session.connectionOpened(now()));
}

void TFormClient::B_NeuVerbindenClick()
{
    // Ignored while a connection stands. During an attempt it is let through, and the TConnect
    // effect then closes that attempt first.
    if (m_closed || cs->isConnected())
        return;
    apply(m_session.reconnectNow(cs->target(), now()));
}

void TFormClient::csConnectFailed(TConnectFailure failure)
{
    if (m_closed)
        return;
    apply(m_session.connectFailed(cs->target(), failure, now(), cs->failureReason()));
}

void TFormClient::timerDue()
{
    if (m_closed)
        return;
    animationFrame();
    // The timer may have fired for a frame, long before the session's time has come, hence the
    // test.
    if (m_wakeUp && now() >= *m_wakeUp)
        apply(m_session.timePassed(now()));
    // Needed although apply() plans too: when no wake-up was due nothing else restarts the
    // single-shot timer, and the flight would stop after one frame.
    planTimer();
}

// Picks the earlier of the next frame and the wake-up. During a flight a wake-up 5 ms away gives
// 5, one 400 ms away gives 16; without a flight it is the full 400. With neither, or once closed,
// the timer rests.
void TFormClient::planTimer()
{
    std::optional<int> ms;
    if (m_animation)
        ms = FrameIntervalMs;
    if (m_wakeUp)
        ms = std::min(ms.value_or(std::numeric_limits<int>::max()), intervalUntil(*m_wakeUp, now()));
    if (m_closed || !ms) {
        m_timer.stop();
        return;
    }
    m_timer.start(*ms);
}

void TFormClient::showChatUsable(bool usable)
{
    E_Chat->setEnabled(usable);
    BitBtn1->setEnabled(usable);
}

void TFormClient::B_StartenClick()
{
    apply(m_session.start(now()));
}

void TFormClient::B_FeuernClick()
{
    apply(m_session.fire(E_Winkel->text(), E_Speed->text(), now()));
}

void TFormClient::B_RefreshClick()
{
    stopAnimation();
    m_session.draw();
}

void TFormClient::BitBtn1Click()
{
    apply(m_session.chat(E_Chat->text(), now()));
}

void TFormClient::tb_winkelChange()
{
    // The bar runs against the angle: its left end, 0, gives MaxAimAngle and its right end gives
    // 0. Setting the text leads to E_WinkelChange(), which draws the preview. Typing in the edit
    // doesn't move the bar.
    E_Winkel->setText(QString::number(MaxAimAngle - tb_winkel->value()));
}

void TFormClient::tb_speedChange()
{
    E_Speed->setText(QString::number(tb_speed->value()));
}

void TFormClient::E_WinkelChange()
{
    // The preview draws on the same box. A flight still running would go on over it and put back
    // pixels it saved before the preview was drawn.
    stopAnimation();
    runHandler([this] { m_session.drawPreview(E_Winkel->text(), E_Speed->text()); });
}

void TFormClient::E_SpeedChange()
{
    stopAnimation();
    runHandler([this] { m_session.drawPreview(E_Winkel->text(), E_Speed->text()); });
}

void TFormClient::CB_FlugClick()
{
    // Stored for the next start; a flight already in the air goes on. showState() looks at the box
    // when the next state arrives.
    QSettings().setValue(QLatin1String(FlightSetting), CB_Flug->isChecked());
}

void TFormClient::CB_TonClick()
{
    QSettings().setValue(QLatin1String(SoundSetting), CB_Ton->isChecked());
}

void TFormClient::tb_lautstaerkeChange()
{
    // Runs for every step while the handle is dragged, so the stored value follows the drag.
    QSettings().setValue(QLatin1String(VolumeSetting), tb_lautstaerke->value());
}

void TFormClient::play(TSound sound)
{
    if (m_sound == nullptr || !CB_Ton->isChecked())
        return;
    // The cast comes before the division: 70 gives 0.7, where whole numbers would give 0 for
    // anything below 100.
    m_sound->play(sound, static_cast<float>(tb_lautstaerke->value()) / MaxVolume);
}

// A state that the last shot leads to is shown by its flight, unless the player turned that
// off. The own shot is flown at once; when the host's state of that very shot arrives while it
// flies, the flight goes on and ends on the host's state. Any other state ends a flight at once.
void TFormClient::showState(const player::TStateChanged& change)
{
    const TSpiel& after = change.after;
    // Both tests are needed: the shot must be the same one, and the host's state must follow from
    // the state the flight started on. The new state needs no drawing here, since animationFrame()
    // draws the session's state when the flight is over.
    if (m_animation && m_animationOwn && m_animation->shot() == after.LastShot &&
        isReplayOf(m_animation->before(), after))
        return;
    stopAnimation();
    // Without a flight there is no moment of impact to wait for, so the impact is heard as soon as
    // the state arrives.
    if (change.flight && !CB_Flug->isChecked()) {
        play(TSound::Explosion);
        if (change.flight->hits)
            play(TSound::Hit);
    }
    if (!change.flight || !CB_Flug->isChecked()) {
        after.Draw(m_session.PlayerNo());
        return;
    }
    // The constructor already draws the state before the shot, so the old picture stands until the
    // first frame is due.
    m_animation = std::make_unique<TFlightAnimation>(*Anzeige, change.before, change.flight->shot, m_session.PlayerNo());
    m_animationOwn = change.flight->own;
    m_animationHits = change.flight->hits;
    m_exploded = false;
    // Taken after the constructor has worked out the path, so that this work doesn't eat into the
    // flight's time.
    m_animationStartMs = now();
    play(TSound::Shot);
    planTimer();
}

void TFormClient::animationFrame()
{
    if (!m_animation)
        return;
    const TFlightAnimation::TPhase phase = m_animation->frameAt(now() - m_animationStartMs);
    // Tested against Flight, not for Explosion: a frame that comes very late can go from Flight
    // straight to Done, and the impact must still be heard. m_exploded keeps it to once a flight.
    if (phase != TFlightAnimation::TPhase::Flight && !m_exploded) {
        m_exploded = true;
        play(TSound::Explosion);
        if (m_animationHits)
            play(TSound::Hit);
    }
    if (phase != TFlightAnimation::TPhase::Done)
        return;
    // The session's state is drawn, not the one the flight was started for, because a newer one
    // may have arrived meanwhile.
    stopAnimation();
    m_session.draw();
}

void TFormClient::stopAnimation()
{
    // Paints nothing: the path and shell stay on the box until something is drawn over them, which
    // is why the callers that go on playing draw next. An impact not yet reached stays silent. The
    // timer needs no stop, as planTimer() asks for no more frames without a flight.
    m_animation.reset();
}

// The desktop shows an inactive window to the player whose turn has come.
void TFormClient::ownTurn()
{
    if (isActiveWindow())
        return;
    // Without a duration the alert lasts until the window is activated.
    QApplication::alert(this);
    emit attentionRequested();
}

void TFormClient::showCountdown(std::int32_t secondsLeft)
{
    // 0 or less means that no countdown runs.
    if (secondsLeft <= 0) {
        L_Countdown->hide();
        return;
    }
    L_Countdown->setText(secondsLeftText(secondsLeft));
    L_Countdown->show();
}

void TFormClient::apply(const TPlayerOutput& output)
{
    // Carried out in the order the session gave them.
    for (const player::TEffect& effect : output.effects)
        carryOut(effect);
    // Each output replaces the wake-up before it; one without a time cancels it.
    m_wakeUp = output.wakeUp;
    planTimer();
}

void TFormClient::carryOut(const player::TEffect& effect)
{
    using namespace player;
    // Each kind of effect has its line; a kind the window has no use for does nothing.
    const auto visit = [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        // The types are told apart at compile time. A kind added to the variant without a branch
        // here still compiles and is passed over in silence.
        if constexpr (std::is_same_v<T, TSend>)
            cs->send(e.message);
        else if constexpr (std::is_same_v<T, TShowStart>)
            B_Starten->setVisible(e.visible);
        else if constexpr (std::is_same_v<T, TShowAiming>)
            showAiming(e.visible);
        else if constexpr (std::is_same_v<T, TStatus>)
            setStatusText(e.text);
        else if constexpr (std::is_same_v<T, TChatLine>)
            appendChatLine(e.line);
        else if constexpr (std::is_same_v<T, TStateChanged>)
            showState(e);
        else if constexpr (std::is_same_v<T, TPlaySound>)
            play(e.sound);
        else if constexpr (std::is_same_v<T, TNewOwnTurn>)
            ownTurn();
        else if constexpr (std::is_same_v<T, TCountdown>)
            showCountdown(e.secondsLeft);
        else if constexpr (std::is_same_v<T, TShowReconnect>)
            B_NeuVerbinden->setVisible(e.visible);
        else if constexpr (std::is_same_v<T, TConnect>) {
            // An attempt still under way makes room for the new one.
            if (cs->isConnecting())
                cs->close();
            // Unlike in join(), connect errors are asked to be quiet, as the session may try many
            // times; a failure still reaches it through csConnectFailed().
            cs->open(TClientSocket::TConnectErrors::Quiet);
        } else if constexpr (std::is_same_v<T, TNoReturn>) {
            // Ends an attempt under way but leaves a connection that already stands.
            if (cs->isConnecting())
                cs->close();
        } else if constexpr (std::is_same_v<T, TClose>)
            cs->close();
        else if constexpr (std::is_same_v<T, TError>)
            reportError(e.text);
    };
    std::visit(visit, effect);
}

void TFormClient::Label1DblClick()
{
    m_session.toggleFullPath();
}

bool TFormClient::eventFilter(QObject* watched, QEvent* event)
{
    // Keys for a child control come through here before the control sees them; returning true
    // keeps them from it. Keys for the window itself come through keyPressEvent(), as the window
    // is no filter of its own.
    if (event->type() == QEvent::KeyPress)
        return FormKeyDown(watched, static_cast<QKeyEvent*>(event));
    if (watched == Label1 && event->type() == QEvent::MouseButtonDblClick) {
        Label1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormClient::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyDown(this, event))
        QWidget::keyPressEvent(event);
}

// The caption is the nick name.
void TFormClient::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        m_session.setNickName(windowTitle());
}

void TFormClient::closeEvent(QCloseEvent* event)
{
    // FormClose() may have run already, and the session must not be told to leave twice.
    if (!m_closed)
        FormClose();
    event->accept();
}

void TFormClient::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFormClient::showAiming(bool visible)
{
    // The same five controls that createControls() hides at the start; they come and go together.
    B_Feuern->setVisible(visible);
    E_Winkel->setVisible(visible);
    E_Speed->setVisible(visible);
    tb_winkel->setVisible(visible);
    tb_speed->setVisible(visible);
}

} // namespace krachberg
