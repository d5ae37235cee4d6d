#include "client/FormClient.h"

#include "client/ButtonPictures.h"
#include "client/LabeledEdit.h"
#include "client/Reconnect.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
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

    createControls();
    placeControls();
    FormCreate();
    connectHandlers();
}

TFormClient::~TFormClient() = default;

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

    E_Winkel = named(new TLabeledEdit(QStringLiteral("Winkel:"), Panel1), "E_Winkel");
    E_Winkel->editLabel()->setObjectName(QStringLiteral("E_WinkelLabel"));
    E_Winkel->setGeometry(125, 16, 65, 19);
    E_Winkel->setText(QStringLiteral("90"));

    E_Speed = named(new TLabeledEdit(QStringLiteral("Speed:"), Panel1), "E_Speed");
    E_Speed->editLabel()->setObjectName(QStringLiteral("E_SpeedLabel"));
    E_Speed->setGeometry(277, 16, 65, 19);
    E_Speed->setText(QStringLiteral("50"));

    tb_winkel = named(trackBar(180, 90, Panel1), "tb_winkel");
    tb_winkel->setGeometry(77, 32, 161, 17);

    tb_speed = named(trackBar(100, 50, Panel1), "tb_speed");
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

    B_NeuVerbinden = named(new QPushButton(QStringLiteral("Neu verbinden"), Panel1), "B_NeuVerbinden");
    B_NeuVerbinden->setGeometry(114, 0, 81, 33);
    B_NeuVerbinden->hide();

    Label1 = named(new QLabel(this), "Label1");
    Label1->setGeometry(0, 0, 33, 25);
    Label1->raise();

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

    // The window sees every key before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TFormClient::connectHandlers()
{
    connect(cs, &TClientSocket::read, this, &TFormClient::csRead);
    connect(cs, &TClientSocket::disconnected, this, &TFormClient::csDisconnect);
    connect(cs, &TClientSocket::connected, this, &TFormClient::csConnect);
    connect(B_NeuVerbinden, &QPushButton::clicked, this, &TFormClient::B_NeuVerbindenClick);
    connect(B_Starten, &QPushButton::clicked, this, &TFormClient::B_StartenClick);
    connect(B_Feuern, &QPushButton::clicked, this, &TFormClient::B_FeuernClick);
    connect(B_Refresh, &QPushButton::clicked, this, &TFormClient::B_RefreshClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormClient::BitBtn1Click);
    connect(tb_winkel, &QSlider::valueChanged, this, &TFormClient::tb_winkelChange);
    connect(tb_speed, &QSlider::valueChanged, this, &TFormClient::tb_speedChange);
    connect(E_Winkel, &QLineEdit::textChanged, this, &TFormClient::E_WinkelChange);
    connect(E_Speed, &QLineEdit::textChanged, this, &TFormClient::E_SpeedChange);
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

void TFormClient::setReconnectTiming(std::int32_t intervalMs, std::int32_t windowMs)
{
    m_reconnect->setTiming(intervalMs, windowMs);
}

void TFormClient::FormClose()
{
    m_reconnect->stop();
    m_handler->leave();
    // The connection that ends now is the player's own doing, not a lost host.
    m_closed = true;
    cs->close();
}

void TFormClient::FormResize()
{
    placeControls();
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
}

void TFormClient::csDisconnect()
{
    if (m_closed)
        return;
    m_handler->hostLost();
    // A full host would only be full again.
    if (m_handler->isGameFull())
        return;
    B_NeuVerbinden->show();
    m_reconnect->begin();
}

// The first connection, or one that comes back: the host's welcome follows on it.
void TFormClient::csConnect()
{
    if (m_closed || !m_handler->isHostLost())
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

void TFormClient::B_StartenClick()
{
    runHandler([this] { m_handler->start(); });
}

void TFormClient::B_FeuernClick()
{
    runHandler([this] { m_handler->fire(E_Winkel->text(), E_Speed->text()); });
}

void TFormClient::B_RefreshClick()
{
    m_handler->draw();
}

void TFormClient::BitBtn1Click()
{
    runHandler([this] { m_handler->chat(E_Chat->text()); });
}

void TFormClient::tb_winkelChange()
{
    E_Winkel->setText(QString::number(180 - tb_winkel->value()));
}

void TFormClient::tb_speedChange()
{
    E_Speed->setText(QString::number(tb_speed->value()));
}

void TFormClient::E_WinkelChange()
{
    runHandler([this] { m_handler->drawPreview(E_Winkel->text(), E_Speed->text()); });
}

void TFormClient::E_SpeedChange()
{
    runHandler([this] { m_handler->drawPreview(E_Winkel->text(), E_Speed->text()); });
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
