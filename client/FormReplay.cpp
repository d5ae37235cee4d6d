#include "client/FormReplay.h"

#include "client/WatchConnection.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/Named.h"
#include "toolkit/PaintBox.h"

#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace krachberg {

namespace {

// The fastest of the speeds; each click doubles up to it, then starts again at 1.
constexpr std::int32_t MaxSpeed = 4;
// A recorded pause longer than this (players away from their game) is cut to it: the watcher
// came for the shots.
constexpr std::int64_t MaxWaitMs = 60 * 1000;

QString speedCaption(std::int32_t speed)
{
    return QStringLiteral("×%1").arg(speed);
}

} // namespace

TFormReplay::TFormReplay(TRecording recording, const QString& name, QWidget* parent)
    : TPlayerFrame(parent), m_timeline(std::move(recording))
{
    setWindowTitle(QStringLiteral("Aufnahme: %1").arg(name));
    buildWindow();
    m_steps = m_timeline.steps(0, m_timeline.messageCount() - 1, false);
    // The first message shows as soon as the event loop runs.
    m_timer.start(0);
    showControls();
}

TFormReplay::TFormReplay(TLiveMode, const QString& target, QWidget* parent)
    : TPlayerFrame(parent), m_timeline(TRecording{}), m_live(std::make_unique<TLiveTimeline>()),
      m_watch(std::make_unique<TWatchConnection>(target))
{
    setWindowTitle(QStringLiteral("Live: %1").arg(target));
    buildWindow();
    B_Pause->hide();
    B_Tempo->hide();
    B_NaechsterSchuss->hide();
    L_Live = named(new QLabel(QStringLiteral("Live"), Panel1), "L_Live");
    L_Live->setGeometry(8, 8, 81, 33);
    QFont bold = L_Live->font();
    bold.setBold(true);
    L_Live->setFont(bold);
    L_Live->setStyleSheet(QStringLiteral("color: #c00000"));
    B_Speichern = named(new QPushButton(QStringLiteral("Speichern"), Panel1), "B_Speichern");
    B_Speichern->setGeometry(96, 8, 97, 33);
    B_Speichern->setToolTip(QStringLiteral("Das Gesehene als Aufnahme speichern"));
    connect(B_Speichern, &QPushButton::clicked, this, &TFormReplay::B_SpeichernClick);

    m_watch->onMessages = [this](std::vector<TRecordedMessage> messages) { liveMessages(std::move(messages)); };
    m_watch->onEnded = [this](const QString&) { endLive(QStringLiteral("Das Spiel ist beendet.")); };
    m_watch->onFailed = [this](const QString& text) {
        endLive(text);
        emit liveFailed(text);
    };
    sb->showMessage(QStringLiteral("Verbinde mit %1...").arg(target));
    m_watch->open();
}

void TFormReplay::buildWindow()
{
    setAttribute(Qt::WA_DeleteOnClose, parentWidget() != nullptr);

    B_Pause = named(new QPushButton(QStringLiteral("Pause"), Panel1), "B_Pause");
    B_Pause->setGeometry(8, 8, 81, 33);
    B_Tempo = named(new QPushButton(speedCaption(m_speed), Panel1), "B_Tempo");
    B_Tempo->setGeometry(96, 8, 57, 33);
    B_NaechsterSchuss = named(new QPushButton(QStringLiteral("Nächster Schuss"), Panel1), "B_NaechsterSchuss");
    B_NaechsterSchuss->setGeometry(160, 8, 121, 33);

    M_Chat->setGeometry(8, 49, 441, 91);
    M_Chat->setReadOnly(true);

    placeFrame();
    m_session = TPlayerSession(Anzeige);

    connect(B_Pause, &QPushButton::clicked, this, &TFormReplay::B_PauseClick);
    connect(B_Tempo, &QPushButton::clicked, this, &TFormReplay::B_TempoClick);
    connect(B_NaechsterSchuss, &QPushButton::clicked, this, &TFormReplay::B_NaechsterSchussClick);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TFormReplay::tick);
}

TFormReplay::~TFormReplay() = default;

void TFormReplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFrame();
    m_session.draw();
}

void TFormReplay::B_PauseClick()
{
    m_paused = !m_paused;
    if (m_paused)
        m_timer.stop();
    else
        plan();
    showControls();
}

void TFormReplay::B_TempoClick()
{
    m_speed = m_speed >= MaxSpeed ? 1 : m_speed * 2;
    // The step that waits now waits at the new speed from here on.
    if (!m_paused && m_timer.isActive())
        plan();
    showControls();
}

// Everything up to the state after the next shot, flights left out: that state draws the
// shot's whole path.
void TFormReplay::B_NaechsterSchussClick()
{
    m_timer.stop();
    while (m_next < m_steps.size()) {
        const TReplayStep step = m_steps[m_next++];
        if (step.flightFrame > 0)
            continue;
        perform(step);
        if (m_timeline.shotAt(step.message) != nullptr)
            break;
    }
    if (!m_paused)
        plan();
    showControls();
}

void TFormReplay::tick()
{
    if (m_live) {
        if (!m_live->hasNext())
            return;
        const TReplayStep step = m_live->next();
        perform(step);
        if (m_live->hasNext())
            m_timer.start(TLiveTimeline::waitAfter(step));
        return;
    }
    if (m_next >= m_steps.size())
        return;
    perform(m_steps[m_next++]);
    if (!m_paused)
        plan();
    showControls();
}

void TFormReplay::perform(const TReplayStep& step)
{
    const TReplayTimeline& timeline = m_live ? m_live->timeline() : m_timeline;
    if (step.flightFrame > 0) {
        timeline.drawFlight(*timeline.shotAt(step.message), step.flightFrame, *Anzeige);
        return;
    }
    const QByteArray& message = timeline.recording().messages[step.message].message;
    // A recording plays at its own pace; the session's clock does not matter here.
    showOutput(m_session.handleMessage(message, 0));
}

void TFormReplay::showOutput(const TPlayerOutput& output)
{
    for (const player::TEffect& effect : output.effects) {
        if (const auto* status = std::get_if<player::TStatus>(&effect))
            setStatusText(status->text);
        else if (const auto* chat = std::get_if<player::TChatLine>(&effect))
            appendChatLine(chat->line);
        else if (const auto* state = std::get_if<player::TStateChanged>(&effect))
            state->after.Draw(m_session.PlayerNo());
        else if (const auto* error = std::get_if<player::TError>(&effect))
            reportError(error->text);
    }
}

void TFormReplay::plan()
{
    if (m_next >= m_steps.size()) {
        m_timer.stop();
        return;
    }
    const std::int32_t wait = m_next == 0 ? 0 : waitAfter(m_next - 1);
    m_timer.start(wait / m_speed);
}

// A flight picture waits its frame time. A message waits until the next message is due as it
// was recorded, less the flight that comes before that one, so that a shell lands when the
// players saw its state; a state waits at least ReplayStatePauseMs.
std::int32_t TFormReplay::waitAfter(std::size_t shown) const
{
    const TReplayStep& step = m_steps[shown];
    if (step.flightFrame > 0)
        return FlightFrameMs;
    if (shown + 1 >= m_steps.size())
        return 0;
    const TReplayStep& next = m_steps[shown + 1];
    const auto& messages = m_timeline.recording().messages;
    std::int64_t gap = static_cast<std::int64_t>(messages[next.message].timeMs) - messages[step.message].timeMs;
    if (next.flightFrame > 0)
        gap -= static_cast<std::int64_t>(m_timeline.shotAt(next.message)->flightFrames()) * FlightFrameMs;
    const std::int64_t least = m_timeline.isState(step.message) ? ReplayStatePauseMs : 0;
    return static_cast<std::int32_t>(std::clamp(gap, least, std::max(least, MaxWaitMs)));
}

void TFormReplay::showControls()
{
    if (m_live)
        return;
    B_Pause->setText(m_paused ? QStringLiteral("Weiter") : QStringLiteral("Pause"));
    B_Tempo->setText(speedCaption(m_speed));
    B_Pause->setEnabled(!isFinished());
    B_NaechsterSchuss->setEnabled(!isFinished());
}

void TFormReplay::setStatusText(const QString& text)
{
    // Once the stream has ended, that is what the status line says.
    if (m_liveEnded)
        return;
    TPlayerFrame::setStatusText(text);
}

void TFormReplay::liveMessages(std::vector<TRecordedMessage> messages)
{
    m_live->append(std::move(messages));
    if (!m_timer.isActive() && m_live->hasNext())
        m_timer.start(0);
}

void TFormReplay::endLive(const QString& text)
{
    m_liveEnded = true;
    sb->showMessage(text);
    L_Live->hide();
}

void TFormReplay::B_SpeichernClick()
{
    // Not modal: the game goes on behind the dialog, and no event loop runs inside a click.
    auto* dialog = new QFileDialog(this, QStringLiteral("Aufnahme speichern"), QString(),
                                   QStringLiteral("Krachberg-Aufnahmen (*.krb)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("krb"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        QString why;
        if (!saveRecording(path, &why))
            reportError(QStringLiteral("Die Aufnahme lässt sich nicht speichern: %1").arg(why));
    });
    dialog->open();
}

bool TFormReplay::saveRecording(const QString& path, QString* why) const
{
    if (!m_live) {
        if (why != nullptr)
            *why = QStringLiteral("no live game");
        return false;
    }
    QFile file(path);
    const QByteArray& bytes = m_live->recordingBytes();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        if (why != nullptr)
            *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace krachberg
