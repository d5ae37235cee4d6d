#include "lobby/FormServer.h"

#include "bot/Bot.h"
#include "client/FormClient.h"
#include "lobby/LocalAddress.h"
#include "model/Random.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <random>

namespace krachberg {

namespace {

// The design's outer size is 314 x 477; the frame of the desktop it was made on takes 8 pixels
// of the width and 34 of the height (the player window's 466 x 477 has a client area of
// 458 x 443). The window manager adds its own frame around this client area.
constexpr int ClientWidth = 306;
constexpr int ClientHeight = 443;
constexpr int ListLineHeight = 13;
// Room beside an entry's text in the list, so that its last letter is not at the edge.
constexpr int ListTextMargin = 6;

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* label(const char* name, const QString& caption, int left, int top, QWidget* parent)
{
    auto* l = named(new QLabel(caption, parent), name);
    l->move(left, top);
    l->adjustSize();
    return l;
}

std::uint32_t millisecondsSinceMidnightUtc()
{
    return static_cast<std::uint32_t>(QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay());
}

} // namespace

TFormServer::TFormServer(const TLobbyOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window), m_options(options)
{
    setObjectName(QStringLiteral("FormServer"));
    setWindowTitle(QStringLiteral("Krachberg"));
    setFont(msSansSerifFont());
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(clSkyBlue.R, clSkyBlue.G, clSkyBlue.B));
    setPalette(sky);
    setAutoFillBackground(true);
    move(188, 110);
    resize(ClientWidth, ClientHeight);

    createControls();
    FormCreate();
    connectHandlers();
}

TFormServer::~TFormServer() = default;

void TFormServer::createControls()
{
    B_Server = named(new QPushButton(QStringLiteral("Server starten"), this), "B_Server");
    B_Server->setGeometry(48, 24, 75, 25);

    RG_Spielart = named(new QGroupBox(QStringLiteral("Spielart:  "), this), "RG_Spielart");
    RG_Spielart->setGeometry(48, 56, 145, 65);
    m_spielart = new QButtonGroup(RG_Spielart);
    // The items share the group below its caption line, one above the other.
    const QString items[] = {QStringLiteral("nacheinander feuern"), QStringLiteral("gemeinsam feuern")};
    for (int index = 0; index < 2; ++index) {
        auto* item = new QRadioButton(items[index], RG_Spielart);
        item->setGeometry(8, 14 + index * 23, 135, 23);
        m_spielart->addButton(item, index);
    }
    m_spielart->button(m_options.gameMode == 1 ? 1 : 0)->setChecked(true);

    Label1 = label("Label1", QStringLiteral("connected:"), 200, 24, this);

    LB_Connected = named(new QListWidget(this), "LB_Connected");
    LB_Connected->setGeometry(200, 40, 97, 97);
    // An entry wider than the list is not cut: the list scrolls sideways, and hovering shows
    // the whole entry.
    LB_Connected->setTextElideMode(Qt::ElideNone);
    LB_Connected->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    LB_Connected->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    B_Client = named(new QPushButton(QStringLiteral("Client starten"), this), "B_Client");
    B_Client->setGeometry(48, 152, 75, 25);

    Label2 = label("Label2", QStringLiteral("Server:"), 9, 187, this);

    E_Address = named(new QLineEdit(QStringLiteral("127.0.0.1"), this), "E_Address");
    E_Address->setGeometry(48, 184, 121, 21);

    Label3 = label("Label3", QStringLiteral("Nick:"), 9, 211, this);

    E_NickName = named(new QLineEdit(QStringLiteral("My Name"), this), "E_NickName");
    E_NickName->setGeometry(48, 208, 121, 21);

    Anzeige = named(new TPaintBox(this), "Anzeige");
    Anzeige->setGeometry(8, 240, 289, 161);
    Anzeige->setBackgroundColour(clSkyBlue);

    B_NeueLandschaft = named(new QPushButton(QStringLiteral("Neue Landschaft"), this), "B_NeueLandschaft");
    B_NeueLandschaft->setGeometry(8, 408, 289, 25);

    setTabOrder(B_Server, B_Client);
    setTabOrder(B_Client, E_Address);
    setTabOrder(E_Address, LB_Connected);
    setTabOrder(LB_Connected, E_NickName);
    setTabOrder(E_NickName, B_NeueLandschaft);
    setTabOrder(B_NeueLandschaft, m_spielart->button(0));
    setTabOrder(m_spielart->button(0), m_spielart->button(1));

    // Made last, so that it comes last in the tab order.
    B_Computer = named(new QPushButton(QStringLiteral("Computer"), this), "B_Computer");
    B_Computer->setGeometry(200, 152, 97, 25);
    B_Computer->setEnabled(false);
}

void TFormServer::connectHandlers()
{
    connect(B_Server, &QPushButton::clicked, this, &TFormServer::B_ServerClick);
    connect(B_Client, &QPushButton::clicked, this, &TFormServer::B_ClientClick);
    connect(B_Computer, &QPushButton::clicked, this, &TFormServer::B_ComputerClick);
    connect(B_NeueLandschaft, &QPushButton::clicked, this, &TFormServer::B_NeueLandschaftClick);
}

int TFormServer::spielartIndex() const
{
    return m_spielart->checkedId();
}

std::uint16_t TFormServer::joinPort() const
{
    if (m_options.port == 0 && m_host && m_host->isListening())
        return m_host->port();
    return m_options.port;
}

void TFormServer::FormCreate()
{
    seedRandom(m_options.seed ? *m_options.seed : millisecondsSinceMidnightUtc());
    m_host = std::make_unique<THost>(Anzeige, static_cast<THostView*>(this));
    m_host->setTurnTime(m_options.turnTimeS);
    m_host->setRejoinTime(m_options.rejoinTimeS);
    // An interface address taken in place of a loopback one often has no name of its own;
    // the player's nick name then is this machine's name rather than nothing.
    fillLocalAddress(E_Address, E_NickName);
}

// The player windows close with the lobby: each says goodbye to its host and closes its
// connection. The host goes at once, so that no host event is handled after this.
void TFormServer::FormClose()
{
    for (TFormClient* form : m_clientForms)
        form->close();
    m_host.reset();
}

void TFormServer::B_ServerClick()
{
    if (!m_host)
        return;
    // The mode is read here only: a choice made later changes nothing for this host.
    const QString error = m_host->startHosting(m_options.port, m_options.listenAddress, spielartIndex());
    if (!error.isEmpty()) {
        reportError(error);
        return;
    }
    B_Server->setEnabled(false);
    OpenClientWindow();
}

void TFormServer::B_ClientClick()
{
    B_Server->setEnabled(false);
    B_NeueLandschaft->setEnabled(false);
    OpenClientWindow();
}

// A computer player is a client like any other, over its own connection to the port this
// lobby listens on; it lives as long as that connection.
void TFormServer::B_ComputerClick()
{
    if (!m_host || !m_host->slotFree())
        return;
    TBotOptions options;
    options.address = QStringLiteral("127.0.0.1");
    options.port = m_host->port();
    options.seed = std::random_device{}();
    auto* bot = new TBot(options, this);
    connect(bot, &TBot::finished, bot, &QObject::deleteLater);
    bot->open();
}

void TFormServer::OpenClientWindow()
{
    if (m_host && !m_host->mayOpenPlayerWindow())
        return;
    auto* form = new TFormClient(this);
    m_clientForms.append(form);
    ClientForm = form;
    form->show();
    const QString address = E_Address->text();
    form->cs->setAddress(address);
    form->cs->setPort(joinPort());
    form->cs->open();
    // Without an address the socket has reported "No address specified"; the window keeps
    // its design caption.
    if (address.isEmpty())
        return;
    // The welcome that the nick name answers is handled only after this handler returns, so
    // it always finds this caption.
    form->setWindowTitle(E_NickName->text());
}

void TFormServer::B_NeueLandschaftClick()
{
    if (!m_host)
        return;
    m_host->newLandscape();
}

void TFormServer::closeEvent(QCloseEvent* event)
{
    if (m_host)
        FormClose();
    event->accept();
    emit closed();
}

void TFormServer::showClients(const QStringList& lines)
{
    LB_Connected->clear();
    const QFontMetrics metrics(LB_Connected->font());
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, LB_Connected);
        item->setToolTip(line);
        item->setSizeHint(QSize(metrics.horizontalAdvance(line) + ListTextMargin, ListLineHeight));
    }
}

void TFormServer::setNeueLandschaftEnabled(bool enabled)
{
    B_NeueLandschaft->setEnabled(enabled);
}

void TFormServer::setSlotFree(bool free)
{
    B_Computer->setEnabled(free);
}

} // namespace krachberg
