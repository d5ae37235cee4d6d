#include "client/FormClient.h"

#include "client/ButtonPictures.h"
#include "client/FlightAnimation.h"
#include "client/Help.h"
#include "client/PlayerRecorder.h"
#include "client/LabeledEdit.h"
#include "client/Reconnect.h"
#include "model/Spiel.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/DesignLayout.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/Fonts.h"
#include "toolkit/MessageBoxReport.h"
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
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextCursor>

#include <algorithm>

namespace krachberg {

namespace {

constexpr int ClientWidth = 458;
constexpr int ClientHeight = 443;
constexpr int PanelHeight = 147;
constexpr int StatusBarHeight = 24;
// The chat memo's margin around its text: with Qt's 4 pixels only three lines fit into the
// design's 57 pixels, with 1 there are four.
constexpr int ChatTextMargin = 1;
// About sixty frames a second: the shell moves smoothly, and a frame costs little.
constexpr int FrameIntervalMs = 16;
// The last seconds of the own turn tick.
constexpr int TickingSeconds = 10;
constexpr int MsPerSecond = 1000;
constexpr int MaxVolume = 100;
constexpr int DefaultVolume = 70;

// The host's announcement of its turn clock at each start, as it writes it.
const QRegularExpression& turnTimeAnnouncement()
{
    static const QRegularExpression announcement(
        QStringLiteral("^Krachberg: Jeder Zug hat (\\d+) Sekunden?\\. Wer länger braucht, wird übersprungen\\.$"));
    return announcement;
}

QString secondsLeftText(int seconds)
{
    if (seconds == 1)
        return QStringLiteral("Noch 1 Sekunde");
    return QStringLiteral("Noch %1 Sekunden").arg(seconds);
}

// Some gun took damage on the way from one state to the other.
bool damageRose(const TSpiel& before, const TSpiel& after)
{
    for (std::int32_t j = 1; j <= SlotCount; ++j)
        if (after.Players[j].Damage > before.Players[j].Damage)
            return true;
    return false;
}

QColor toQColor(TColor colour)
{
    return QColor(colour.R, colour.G, colour.B);
}

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* pictureButton(const QString& caption, const QPixmap& picture, QWidget* parent)
{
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
        if (change != SliderValueChange) {
            m_handle = handleRect();
            QSlider::sliderChange(change);
            return;
        }
        const QRect handle = handleRect();
        // A margin for the handle's frame and shadow.
        constexpr int HandleMargin = 2;
        const QRect changed = (m_handle | handle).adjusted(-HandleMargin, 0, HandleMargin, 0);
        update(QRect(changed.left(), 0, changed.width(), height()));
        m_handle = handle;
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QSlider::resizeEvent(event);
        m_handle = handleRect();
    }

private:
    QRect handleRect() const
    {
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
    bar->setRange(0, maximum);
    bar->setValue(position);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(1);
    return bar;
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

TFormClient::TFormClient(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("----------------------"));
    setFont(msSansSerifFont());
    QPalette sky = palette();
    sky.setColor(QPalette::Window, toQColor(clSkyBlue));
    setPalette(sky);
    setAutoFillBackground(true);
    move(500, 110);
    resize(ClientWidth, ClientHeight);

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

    sb = named(new QStatusBar(this), "sb");

    Anzeige = named(new TPaintBox(this), "Anzeige");
    Anzeige->setFont(arialFont());
    Anzeige->setBackgroundColour(clSkyBlue);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setLineWidth(1);
    QPalette face = Panel1->palette();
    face.setColor(QPalette::Window, style()->standardPalette().color(QPalette::Button));
    Panel1->setPalette(face);
    Panel1->setAutoFillBackground(true);
    // The aiming controls stay in view while a box tells of a broken connection.
    keepClearOfErrorBoxes(Panel1);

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

    B_Starten = named(pictureButton(QStringLiteral("Start"), startPicture(), Panel1), "B_Starten");
    B_Starten->setGeometry(114, 0, 81, 33);

    B_Feuern = named(pictureButton(QStringLiteral("Feuer"), firePicture(), Panel1), "B_Feuern");
    B_Feuern->setGeometry(32, 0, 81, 33);

    B_Refresh = named(pictureButton(QString(), refreshPicture(), Panel1), "B_Refresh");
    B_Refresh->setGeometry(0, 1, 33, 32);

    E_Chat = named(new QLineEdit(Panel1), "E_Chat");
    E_Chat->setGeometry(80, 61, 369, 19);

    M_Chat = named(new QPlainTextEdit(Panel1), "M_Chat");
    M_Chat->setGeometry(8, 83, 441, 57);
    M_Chat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_Chat->document()->setDocumentMargin(ChatTextMargin);

    BitBtn1 = named(pictureButton(QStringLiteral("Send"), sendPicture(), Panel1), "BitBtn1");
    BitBtn1->setGeometry(0, 49, 73, 32);

    // Chat goes to the host: not before the connection is made, nor while it is lost.
    showChatUsable(false);

    B_NeuVerbinden = named(new QPushButton(QStringLiteral("Neu verbinden"), Panel1), "B_NeuVerbinden");
    B_NeuVerbinden->setGeometry(114, 0, 81, 33);
    B_NeuVerbinden->hide();

    Label1 = named(new QLabel(this), "Label1");
    Label1->setGeometry(0, 0, 33, 25);
    Label1->raise();

    // In the panel's free corner right of the speed bar.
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
    sb->addPermanentWidget(L_Countdown);
    L_Countdown->hide();

    B_Feuern->hide();
    E_Winkel->hide();
    E_Speed->hide();
    tb_winkel->hide();
    tb_speed->hide();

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

    // The window sees every key before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// A window wider than the design gives the chat, the aiming edits and the track bars the
// room; the sound controls keep to the right edge.
void TFormClient::anchorControls()
{
    setAnchors(E_Chat, {.growX = 1});
    setAnchors(M_Chat, {.growX = 1});
    setAnchors(tb_winkel, {.growX = 0.5});
    setAnchors(tb_speed, {.shiftX = 0.5, .growX = 0.5});
    // Each edit stays over the middle of its bar.
    setAnchors(E_Winkel, {.shiftX = 0.125, .growX = 0.25});
    setAnchors(E_Speed, {.shiftX = 0.625, .growX = 0.25});
    for (QWidget* right : {static_cast<QWidget*>(CB_Flug), static_cast<QWidget*>(CB_Ton),
                           static_cast<QWidget*>(tb_lautstaerke)})
        setAnchors(right, {.shiftX = 1});
    followDesignLayout(Panel1, QSize(ClientWidth, PanelHeight));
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
    connect(CB_Flug, &QCheckBox::clicked, this, &TFormClient::CB_FlugClick);
    connect(CB_Ton, &QCheckBox::clicked, this, &TFormClient::CB_TonClick);
    connect(tb_lautstaerke, &QSlider::valueChanged, this, &TFormClient::tb_lautstaerkeChange);
    m_frameTimer.setInterval(FrameIntervalMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &TFormClient::animationFrame);
    m_countdownTimer.setInterval(MsPerSecond);
    connect(&m_countdownTimer, &QTimer::timeout, this, &TFormClient::turnSecondPassed);
}

void TFormClient::loadSettings()
{
    const QSettings settings;
    CB_Flug->setChecked(settings.value(QLatin1String(FlightSetting), true).toBool());
    CB_Ton->setChecked(settings.value(QLatin1String(SoundSetting), true).toBool());
    tb_lautstaerke->setValue(std::clamp(settings.value(QLatin1String(VolumeSetting), DefaultVolume).toInt(), 0, MaxVolume));
}

// Anzeige takes what the panel and the status bar leave; the panel keeps to the bottom,
// above the status bar.
void TFormClient::placeControls()
{
    const int w = width();
    const int h = height();
    sb->setGeometry(0, h - StatusBarHeight, w, StatusBarHeight);
    Panel1->setGeometry(0, h - StatusBarHeight - PanelHeight, w, PanelHeight);
    Anzeige->setGeometry(0, 0, w, std::max(0, h - StatusBarHeight - PanelHeight));
}

void TFormClient::FormCreate()
{
    m_handler = std::make_unique<TClientHandler>(static_cast<TClientView&>(*this), Anzeige);
    m_reconnect = std::make_unique<TReconnect>(
        *cs, [this](const QString& text) { setStatusText(text); }, [] {});
}

void TFormClient::join()
{
    cs->open();
    if (cs->isConnecting())
        setStatusText(joiningNotice(cs->target()));
}

QString TFormClient::joiningNotice(const QString& target)
{
    return QStringLiteral("Verbinde mit %1 ...").arg(target);
}

void TFormClient::setReconnectTiming(std::int32_t intervalMs, std::int32_t windowMs)
{
    m_reconnect->setTiming(intervalMs, windowMs);
}

void TFormClient::FormClose()
{
    m_reconnect->stop();
    stopAnimation();
    stopCountdown();
    m_handler->leave();
    if (m_recorder)
        m_recorder->connectionEnded(m_steadyClock.elapsed());
    // The connection that ends now is the player's own doing, not a lost host.
    m_closed = true;
    cs->close();
}

void TFormClient::FormResize()
{
    placeControls();
    stopAnimation();
    if (m_handler)
        m_handler->draw();
}

bool TFormClient::FormKeyDown(QObject* target, QKeyEvent* event)
{
    if (!isEnter(event))
        return false;
    // A key the focused control leaves alone travels on to its parents; it is looked at only
    // where it was first delivered.
    QWidget* focused = focusWidget();
    if (target != (focused != nullptr ? focused : this))
        return false;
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
    m_handler->read(bytes);
    if (m_recorder)
        m_recorder->read(bytes, m_steadyClock.elapsed());
}

void TFormClient::setRecorder(std::unique_ptr<TPlayedGameSink> sink)
{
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
    m_handler->hostLost();
    showChatUsable(false);
    // A full host would only be full again.
    if (m_handler->isGameFull())
        return;
    B_NeuVerbinden->show();
    m_reconnect->begin();
}

// The first connection, or one that comes back: the host's welcome follows on it.
void TFormClient::csConnect()
{
    if (m_closed)
        return;
    showChatUsable(true);
    if (!m_handler->isHostLost())
        return;
    m_reconnect->stop();
    B_NeuVerbinden->hide();
    m_handler->connectionOpened();
}

void TFormClient::B_NeuVerbindenClick()
{
    if (m_closed || cs->isConnected())
        return;
    m_reconnect->tryNow();
}

void TFormClient::csConnectFailed(TConnectFailure failure)
{
    // An attempt to come back tells its own failure (client/Reconnect.h).
    if (m_closed || !B_NeuVerbinden->isHidden())
        return;
    m_handler->connectFailed(connectFailedNotice(cs->target(), failure, cs->failureReason()));
}

void TFormClient::showChatUsable(bool usable)
{
    E_Chat->setEnabled(usable);
    BitBtn1->setEnabled(usable);
}

void TFormClient::B_StartenClick()
{
    runHandler([this] { m_handler->start(); });
}

void TFormClient::B_FeuernClick()
{
    m_firing = true;
    runHandler([this] { m_handler->fire(E_Winkel->text(), E_Speed->text()); });
    m_firing = false;
}

void TFormClient::B_RefreshClick()
{
    stopAnimation();
    m_handler->draw();
}

void TFormClient::BitBtn1Click()
{
    runHandler([this] { m_handler->chat(E_Chat->text()); });
}

void TFormClient::tb_winkelChange()
{
    E_Winkel->setText(QString::number(MaxAimAngle - tb_winkel->value()));
}

void TFormClient::tb_speedChange()
{
    E_Speed->setText(QString::number(tb_speed->value()));
}

void TFormClient::E_WinkelChange()
{
    stopAnimation();
    runHandler([this] { m_handler->drawPreview(E_Winkel->text(), E_Speed->text()); });
}

void TFormClient::E_SpeedChange()
{
    stopAnimation();
    runHandler([this] { m_handler->drawPreview(E_Winkel->text(), E_Speed->text()); });
}

void TFormClient::CB_FlugClick()
{
    QSettings().setValue(QLatin1String(FlightSetting), CB_Flug->isChecked());
}

void TFormClient::CB_TonClick()
{
    QSettings().setValue(QLatin1String(SoundSetting), CB_Ton->isChecked());
}

void TFormClient::tb_lautstaerkeChange()
{
    QSettings().setValue(QLatin1String(VolumeSetting), tb_lautstaerke->value());
}

void TFormClient::play(TSound sound)
{
    if (m_sound == nullptr || !CB_Ton->isChecked())
        return;
    m_sound->play(sound, static_cast<float>(tb_lautstaerke->value()) / MaxVolume);
}

// A state that the last shot leads to is shown by its flight, unless the player turned that
// off. The own shot is flown at once; when the host's state of that very shot arrives while it
// flies, the flight goes on and ends on the host's state. Any other state ends a flight at once.
bool TFormClient::showChange(const TSpiel& before)
{
    const TSpiel& after = m_handler->Spiel();
    if (m_animation && m_animationOwn && m_animation->shot() == after.LastShot &&
        isReplayOf(m_animation->before(), after))
        return true;
    stopAnimation();
    if (!isReplayOf(before, after))
        return false;
    const bool hits = damageRose(before, after);
    if (!CB_Flug->isChecked()) {
        play(TSound::Explosion);
        if (hits)
            play(TSound::Hit);
        return false;
    }
    m_animation = std::make_unique<TFlightAnimation>(*Anzeige, before, after.LastShot, m_handler->PlayerNo());
    m_animationOwn = m_firing;
    m_animationHits = hits;
    m_exploded = false;
    m_animationStartMs = m_nowMs();
    play(TSound::Shot);
    m_frameTimer.start();
    return true;
}

void TFormClient::animationFrame()
{
    if (!m_animation)
        return;
    const TFlightAnimation::TPhase phase = m_animation->frameAt(m_nowMs() - m_animationStartMs);
    if (phase != TFlightAnimation::TPhase::Flight && !m_exploded) {
        m_exploded = true;
        play(TSound::Explosion);
        if (m_animationHits)
            play(TSound::Hit);
    }
    if (phase != TFlightAnimation::TPhase::Done)
        return;
    stopAnimation();
    m_handler->draw();
}

void TFormClient::stopAnimation()
{
    m_frameTimer.stop();
    m_animation.reset();
}

// A turn is new when the move before did not give one. The desktop shows an inactive window
// to the player, and a running turn clock counts down.
void TFormClient::nextMove()
{
    const bool onTurn = m_handler->State() == TPlayState::MayFire;
    const bool newTurn = onTurn && !m_onTurn;
    m_onTurn = onTurn;
    if (!onTurn) {
        stopCountdown();
        return;
    }
    if (!newTurn)
        return;
    play(TSound::OwnTurn);
    if (!isActiveWindow()) {
        QApplication::alert(this);
        emit attentionRequested();
    }
    if (m_turnLimitS > 0 && m_handler->Spiel().GameMode == TGameMode::TakeTurns)
        startCountdown(m_turnLimitS);
}

void TFormClient::gameOver()
{
    m_onTurn = false;
    stopCountdown();
    play(TSound::GameOver);
}

// The host announces its clock right after the state that starts a game, so the first player
// learns the limit when the turn is already on.
void TFormClient::takeAnnouncement(const QString& line)
{
    const QRegularExpressionMatch match = turnTimeAnnouncement().match(line);
    if (!match.hasMatch())
        return;
    m_turnLimitS = match.captured(1).toInt();
    if (m_onTurn && m_turnSecondsLeft == 0 && m_handler->Spiel().GameMode == TGameMode::TakeTurns)
        startCountdown(m_turnLimitS);
}

void TFormClient::startCountdown(int seconds)
{
    if (seconds <= 0)
        return;
    m_turnSecondsLeft = seconds;
    m_countdownTimer.start();
    showCountdown();
}

void TFormClient::stopCountdown()
{
    m_countdownTimer.stop();
    m_turnSecondsLeft = 0;
    L_Countdown->hide();
}

void TFormClient::turnSecondPassed()
{
    if (m_turnSecondsLeft <= 0)
        return;
    --m_turnSecondsLeft;
    if (m_turnSecondsLeft == 0) {
        stopCountdown();
        return;
    }
    showCountdown();
}

void TFormClient::showCountdown()
{
    L_Countdown->setText(secondsLeftText(m_turnSecondsLeft));
    L_Countdown->show();
    if (m_turnSecondsLeft <= TickingSeconds)
        play(TSound::Tick);
}

void TFormClient::Label1DblClick()
{
    m_handler->toggleFullPath();
}

bool TFormClient::eventFilter(QObject* watched, QEvent* event)
{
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

void TFormClient::closeEvent(QCloseEvent* event)
{
    if (!m_closed)
        FormClose();
    event->accept();
}

void TFormClient::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFormClient::showStart(bool visible)
{
    B_Starten->setVisible(visible);
}

void TFormClient::showAiming(bool visible)
{
    // The own shot is on its way, or the turn has gone: the clock no longer counts for us.
    if (!visible) {
        m_onTurn = false;
        stopCountdown();
    }
    B_Feuern->setVisible(visible);
    E_Winkel->setVisible(visible);
    E_Speed->setVisible(visible);
    tb_winkel->setVisible(visible);
    tb_speed->setVisible(visible);
}

void TFormClient::setStatusText(const QString& text)
{
    sb->showMessage(text);
}

// Each chat line is a line of its own, the newest last, with no line break after it: the memo
// then shows as many of the latest lines as fit, the newest at the bottom. Text the player
// typed into the memo stays on its own line above the new one.
void TFormClient::appendChatLine(const QString& line)
{
    QTextCursor end(M_Chat->document());
    end.movePosition(QTextCursor::End);
    if (m_chatLines > 0 || !M_Chat->document()->isEmpty())
        end.insertBlock();
    end.insertText(line);
    ++m_chatLines;
    M_Chat->verticalScrollBar()->setValue(M_Chat->verticalScrollBar()->maximum());
    play(TSound::Chat);
    takeAnnouncement(line);
}

QString TFormClient::nickName() const
{
    return windowTitle();
}

void TFormClient::send(const QByteArray& message)
{
    cs->send(message);
}

} // namespace krachberg
