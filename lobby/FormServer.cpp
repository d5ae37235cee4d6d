#include "lobby/FormServer.h"

#include "bot/Bot.h"
#include "client/FormClient.h"
#include "client/PlayerRecorder.h"
#include "client/FormReplay.h"
#include "client/sounds/EffectSounds.h"
#include "host/FileRecorder.h"
#include "lobby/FormRecordings.h"
#include "lobby/InternetPanel.h"
#include "lobby/LastGame.h"
#include "lobby/LobbyHelp.h"
#include "client/Help.h"
#include "lobby/LocalAddress.h"
#include "protocol/Invitation.h"
#include "protocol/InvitationCode.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/DesignLayout.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/Fonts.h"
#include "toolkit/Named.h"
#include "toolkit/GameSearch.h"
#include "toolkit/HostAndPort.h"
#include "toolkit/InternetOffer.h"
#include "toolkit/PaintBox.h"
#include "toolkit/SocketErrors.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>

#include <algorithm>
#include <random>
#include <utility>

namespace krachberg {

namespace {

// The design's outer size is 314 x 477; the frame of the desktop it was made on takes 8 pixels
// of the width and 34 of the height (the player window's 466 x 477 has a client area of
// 458 x 443). The window manager adds its own frame around this client area. Below the
// design's controls, which keep their places, come the host's address and the games found on
// the LAN; the window is that much taller.
constexpr int ClientWidth = 306;
static_assert(TInternetPanel::PanelWidth == ClientWidth, "the coordinator's panel is as wide as the lobby");
constexpr int DesignClientHeight = 443;
constexpr int ServerAddressTop = DesignClientHeight - 4;
constexpr int GamesLabelTop = ServerAddressTop + 18;
constexpr int GamesListTop = GamesLabelTop + 16;
constexpr int GamesListHeight = 97;
// Below the games, offering this host directly on the internet: the checkbox and "Einladung
// kopieren" in a row, and under them the outcome, up to three lines; then the coordinator's
// panel.
constexpr int OfferTop = GamesListTop + GamesListHeight + 4;
constexpr int OfferLineTop = OfferTop + 29;
constexpr int OfferHeight = 42;
constexpr int InternetTop = OfferLineTop + OfferHeight + 4;
constexpr int ClientHeight = InternetTop + TInternetPanel::PanelHeight;
// Where "Im Internet anbieten" is remembered.
constexpr const char* InternetSetting = "lobby/internet";
constexpr int ListLineHeight = 13;
// Room beside an entry's text in the list, so that its last letter is not at the edge.
constexpr int ListTextMargin = 6;
// Where the first player window opens; each further one opens this far to the right and down
// from the one before, so that every window's caption and battlefield can be seen, and after
// this many the places start again.
constexpr QPoint FirstClientPlace(500, 110);
constexpr QPoint NextClientOffset(30, 30);
constexpr int ClientPlaces = 8;

QLabel* label(const char* name, const QString& caption, int left, int top, QWidget* parent)
{
    auto* l = named(new QLabel(caption, parent), name);
    l->move(left, top);
    l->adjustSize();
    return l;
}

// One entry of "Spiele im Netz": "Annas Rechner, 192.168.1.20:5000, nacheinander, 3/10, läuft".
QString foundGameText(const TFoundGame& found, const QString& where)
{
    const TGameAnnouncement& g = found.game;
    QStringList parts{g.name.isEmpty() ? QStringLiteral("?") : g.name, where,
                      g.gameMode == TGameMode::FireTogether ? QStringLiteral("gemeinsam") : QStringLiteral("nacheinander"),
                      QStringLiteral("%1/%2").arg(g.players).arg(g.players + g.free)};
    if (g.running)
        parts.append(QStringLiteral("läuft"));
    return parts.join(QStringLiteral(", "));
}

// The one message of a host that may not open its port: on Linux only root may listen below
// 1024, and the game's port is 80.
QString portNotPermittedText(std::uint16_t port)
{
    return QStringLiteral("Der Server darf Port %1 nicht öffnen: dafür fehlen die Rechte (unter Linux öffnet nur "
                          "root Ports unter 1024). Starten Sie das Spiel mit --port 5000 (alle Mitspieler ebenso), "
                          "oder nutzen Sie den installierten Dienst krachberg-host@%1.")
        .arg(port);
}

// A player window's games go into the lobby's folder of recordings, as the host's do.
class TPlayedGameFile : public TPlayedGameSink {
public:
    explicit TPlayedGameFile(const QString& folder) : m_file(folder, LobbyKeptGames) { m_file.prepare(); }
    void gameStarted(std::int64_t nowMs) override { m_file.gameStarted(nowMs); }
    void sentToAll(std::int64_t nowMs, QByteArrayView message) override { m_file.sentToAll(nowMs, message); }
    void gameEnded(std::int64_t nowMs) override { m_file.gameEnded(nowMs); }

private:
    TFileRecorder m_file;
};

// The place of the n-th player window (from 0): one step right and down from the one before,
// all of them on the screen; where the design's first place leaves too little room for the
// steps, the cascade begins further up and left.
QPoint cascadePlace(QSize frame, int n)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1920, 1080));
    const int stepsX = std::max(0, (free.width() - frame.width()) / NextClientOffset.x());
    const int stepsY = std::max(0, (free.height() - frame.height()) / NextClientOffset.y());
    const int places = std::clamp(std::min(stepsX, stepsY) + 1, 1, ClientPlaces);
    const QPoint last = NextClientOffset * (places - 1);
    const QPoint first(
        std::clamp(FirstClientPlace.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width() - last.x())),
        std::clamp(FirstClientPlace.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height() - last.y())));
    return first + NextClientOffset * (n % places);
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
    // A wider lobby widens its lists and the right column's buttons; a taller one gives the
    // games found the room.
    setAnchors(LB_Spiele, {.growX = 1, .growY = 1});
    setAnchors(L_ServerAddress, {.growX = 1});
    for (QWidget* column : {static_cast<QWidget*>(LB_Connected), static_cast<QWidget*>(B_Computer),
                            static_cast<QWidget*>(B_Aufnahmen), static_cast<QWidget*>(B_Zuschauen)})
        setAnchors(column, {.growX = 1});
    setAnchors(B_ZurueckInsSpiel, {.growX = 1});
    // The internet's row stays under the games, its button at the right, its line as wide.
    setAnchors(CB_Internet, {.shiftY = 1});
    setAnchors(B_Einladung, {.shiftX = 1, .shiftY = 1});
    setAnchors(L_Internet, {.growX = 1, .shiftY = 1});
    // The coordinator's panel below them all, as wide as the window.
    setAnchors(m_internet, {.growX = 1, .shiftY = 1});
    followDesignLayout(this, QSize(ClientWidth, ClientHeight));
    FormCreate();
    describeLobby(*this);
    installHelp(this);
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
    // Each item's id in the group is its game mode.
    const std::pair<TGameMode, QString> items[] = {
        {TGameMode::TakeTurns, QStringLiteral("nacheinander feuern")},
        {TGameMode::FireTogether, QStringLiteral("gemeinsam feuern")},
    };
    int row = 0;
    for (const auto& [mode, caption] : items) {
        auto* item = new QRadioButton(caption, RG_Spielart);
        item->setGeometry(8, 14 + row * 23, 135, 23);
        m_spielart->addButton(item, static_cast<int>(mode));
        ++row;
    }
    const TGameMode chosen =
        m_options.gameMode == TGameMode::FireTogether ? TGameMode::FireTogether : TGameMode::TakeTurns;
    m_spielart->button(static_cast<int>(chosen))->setChecked(true);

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
    QAbstractButton* takeTurns = m_spielart->button(static_cast<int>(TGameMode::TakeTurns));
    setTabOrder(B_NeueLandschaft, takeTurns);
    setTabOrder(takeTurns, m_spielart->button(static_cast<int>(TGameMode::FireTogether)));

    // Made last, so that it comes last in the tab order.
    B_Computer = named(new QPushButton(QStringLiteral("Computer"), this), "B_Computer");
    B_Computer->setGeometry(200, 152, 97, 25);
    B_Computer->setEnabled(false);

    // Below the design's controls, and after them in the tab order.
    L_ServerAddress = named(new QLabel(this), "L_ServerAddress");
    L_ServerAddress->setGeometry(8, ServerAddressTop, 289, 16);
    L_ServerAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Label4 = label("Label4", QStringLiteral("Spiele im Netz:"), 8, GamesLabelTop, this);

    LB_Spiele = named(new QListWidget(this), "LB_Spiele");
    LB_Spiele->setGeometry(8, GamesListTop, 289, GamesListHeight);
    LB_Spiele->setTextElideMode(Qt::ElideNone);
    LB_Spiele->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    LB_Spiele->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    B_Aufnahmen = named(new QPushButton(QStringLiteral("Aufnahmen"), this), "B_Aufnahmen");
    B_Aufnahmen->setGeometry(200, 184, 97, 25);
    B_Aufnahmen->setEnabled(!m_options.recordingsDir.isEmpty());

    CB_Internet = named(new QCheckBox(QStringLiteral("Im Internet anbieten"), this), "CB_Internet");
    CB_Internet->setGeometry(8, OfferTop + 3, 160, 19);
    CB_Internet->setChecked(QSettings().value(QLatin1String(InternetSetting), false).toBool());
    B_Einladung = named(new QPushButton(QStringLiteral("Einladung kopieren"), this), "B_Einladung");
    B_Einladung->setGeometry(176, OfferTop, 121, 25);
    B_Einladung->setEnabled(false);
    L_Internet = named(new QLabel(this), "L_Internet");
    L_Internet->setGeometry(8, OfferLineTop, 289, OfferHeight);
    L_Internet->setWordWrap(true);
    L_Internet->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_Internet->setTextInteractionFlags(Qt::TextSelectableByMouse);
    B_ZurueckInsSpiel = named(new QPushButton(QStringLiteral("Zurück ins Spiel"), this), "B_ZurueckInsSpiel");
    // Under the landscape, where the host's address shows once it hosts.
    B_ZurueckInsSpiel->setGeometry(8, ServerAddressTop - 2, 289, 20);
    B_ZurueckInsSpiel->hide();

    A_ComputerEntfernen = new QAction(QStringLiteral("Computer entfernen"), this);
    A_ComputerEntfernen->setObjectName(QStringLiteral("A_ComputerEntfernen"));
    B_Zuschauen = named(new QPushButton(QStringLiteral("Zuschauen"), this), "B_Zuschauen");
    B_Zuschauen->setGeometry(200, 210, 97, 25);
    B_Zuschauen->setToolTip(QStringLiteral("Dem gewählten Spiel oder dem unter „Server:“ zusehen, ohne mitzuspielen"));

    m_internet = new TInternetPanel(m_options.coordinator, m_options.isPublic, this);
    m_internet->setGeometry(0, InternetTop, ClientWidth, TInternetPanel::PanelHeight);
}

void TFormServer::connectHandlers()
{
    connect(B_Server, &QPushButton::clicked, this, &TFormServer::B_ServerClick);
    connect(B_Client, &QPushButton::clicked, this, &TFormServer::B_ClientClick);
    connect(B_Computer, &QPushButton::clicked, this, &TFormServer::B_ComputerClick);
    connect(B_NeueLandschaft, &QPushButton::clicked, this, &TFormServer::B_NeueLandschaftClick);
    connect(LB_Spiele, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { LB_SpieleChoose(item); });
    connect(LB_Spiele, &QListWidget::itemClicked, this, &TFormServer::LB_SpieleChoose);
    // A double click, or Enter on an entry.
    connect(LB_Spiele, &QListWidget::itemActivated, this, &TFormServer::LB_SpieleActivate);
    connect(&m_searchRefresh, &QTimer::timeout, this, &TFormServer::searchNow);
    connect(B_Aufnahmen, &QPushButton::clicked, this, &TFormServer::B_AufnahmenClick);
    connect(CB_Internet, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QLatin1String(InternetSetting), on); });
    connect(B_Einladung, &QPushButton::clicked, this, &TFormServer::B_EinladungClick);
    connect(B_ZurueckInsSpiel, &QPushButton::clicked, this, &TFormServer::B_ZurueckInsSpielClick);
    connect(&m_lastGameTimer, &QTimer::timeout, this, &TFormServer::rememberGame);
    connect(A_ComputerEntfernen, &QAction::triggered, this, &TFormServer::A_ComputerEntfernenClick);
    LB_Connected->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LB_Connected, &QWidget::customContextMenuRequested, this, &TFormServer::LB_ConnectedContextMenu);
    connect(B_Zuschauen, &QPushButton::clicked, this, &TFormServer::B_ZuschauenClick);
    connect(m_internet, &TInternetPanel::joinRequested, this, [this](const QString& link) {
        E_Address->setText(link);
        B_ClientClick();
    });
}

TGameMode TFormServer::gameMode() const
{
    return static_cast<TGameMode>(m_spielart->checkedId());
}

QString TFormServer::nextComputerName() const
{
    return QStringLiteral("Computer %1").arg(m_computers + 1);
}

std::uint16_t TFormServer::joinPort() const
{
    if (m_options.port == 0 && m_host && m_host->isListening())
        return m_host->port();
    return m_options.port;
}

void TFormServer::FormCreate()
{
    if (!m_options.recordingsDir.isEmpty())
        m_recorder = std::make_unique<TFileRecorder>(m_options.recordingsDir, LobbyKeptGames);
    TSpectatorLimits spectatorLimits;
    spectatorLimits.maxSpectators = m_options.maxSpectators;
    m_spectators = std::make_unique<TSpectatorServer>(spectatorLimits);
    m_recorders = std::make_unique<TRecorderFanOut>(std::vector<TGameRecorder*>{m_recorder.get(), m_spectators.get()});
    m_host = std::make_unique<THost>(Anzeige, static_cast<THostView*>(this),
                                     m_options.seed ? *m_options.seed : millisecondsSinceMidnightUtc());
    m_spectators->setCurrentState([this] { return currentStateMessage(m_host->session()); });
    m_spectators->setCountChanged([this](std::int32_t count) {
        if (m_host)
            m_host->setSpectatorCount(count);
    });
    m_host->setTurnTime(m_options.turnTimeS);
    m_host->setRecorder(m_recorders.get());
    m_host->setRejoinTime(m_options.rejoinTimeS);
    m_host->setMaxPerAddress(m_options.maxPerAddress);
    // An interface address taken in place of a loopback one often has no name of its own;
    // the player's nick name then is this machine's name rather than nothing.
    fillLocalAddress(E_Address, E_NickName);
    if (const std::optional<TLastGame> last = loadLastGame(); last && last->mayHoldGun(QDateTime::currentDateTimeUtc())) {
        m_backAddress = last->server;
        m_backPort = last->port;
        m_backNick = last->nick;
        m_backToken = last->rejoinToken;
        B_ZurueckInsSpiel->setToolTip(QStringLiteral("Als %1 zurück ins Spiel auf %2")
                                          .arg(last->nick, joinHostAndPort(last->server, last->port)));
        B_ZurueckInsSpiel->show();
    }
    m_lastGameTimer.setInterval(LastGameSeenMs);

    m_search = new TGameSearch(this);
    connect(m_search, &TGameSearch::answered, this, &TFormServer::showFoundGames);
    // The lobby asks from where its host would listen: in a test, only loopback.
    const QHostAddress from = m_options.searchLan ? QHostAddress(QHostAddress::Any) : m_options.listenAddress;
    if (m_search->open(from)) {
        m_searchRefresh.start(SearchRefreshMs);
        QMetaObject::invokeMethod(this, &TFormServer::searchNow, Qt::QueuedConnection);
    }
    // Opened with an invitation: a player window joins that game once the lobby is shown.
    if (!m_options.joinAddress.isEmpty()) {
        E_Address->setText(m_options.joinAddress);
        QMetaObject::invokeMethod(
            this,
            [this] {
                E_Address->setText(m_options.joinAddress);
                B_ClientClick();
            },
            Qt::QueuedConnection);
    }
}

void TFormServer::searchNow()
{
    if (!m_search)
        return;
    m_search->forgetSilent(FoundGameLifetimeMs);
    QList<QHostAddress> targets = m_options.searchTargets;
    if (m_options.searchLan)
        targets += lanQueryTargets();
    m_search->query(targets, m_options.discoveryPort);
    showFoundGames();
}

// Brings the list up to date in place: an entry whose game is still there stays the same
// entry (its text changed where the game did), so the one chosen stays chosen and a double
// click that a refresh falls between still finds the entry it began on. Refreshing chooses
// nothing.
void TFormServer::showFoundGames()
{
    const QSignalBlocker quiet(LB_Spiele);
    const QFontMetrics metrics(LB_Spiele->font());
    int row = 0;
    for (const TFoundGame& found : m_search->found().games()) {
        const QString where = joinHostAndPort(found.address, found.game.port);
        const QString text = foundGameText(found, where);
        // The entry of this game, wherever it stood, comes to this row.
        QListWidgetItem* item = nullptr;
        for (int k = row; k < LB_Spiele->count() && item == nullptr; ++k) {
            if (LB_Spiele->item(k)->data(Qt::UserRole).toString() != where)
                continue;
            item = LB_Spiele->item(k);
            if (k != row) {
                const bool chosen = LB_Spiele->currentItem() == item;
                LB_Spiele->insertItem(row, LB_Spiele->takeItem(k));
                if (chosen)
                    LB_Spiele->setCurrentItem(item);
            }
        }
        if (item == nullptr) {
            item = new QListWidgetItem();
            item->setData(Qt::UserRole, where);
            LB_Spiele->insertItem(row, item);
        }
        item->setData(Qt::UserRole + 1, found.game.watchPort);
        if (item->text() != text) {
            item->setText(text);
            item->setToolTip(text);
            item->setSizeHint(QSize(metrics.horizontalAdvance(text) + ListTextMargin, ListLineHeight));
        }
        ++row;
    }
    while (LB_Spiele->count() > row)
        delete LB_Spiele->takeItem(row);
}

void TFormServer::LB_SpieleChoose(QListWidgetItem* item)
{
    if (item == nullptr)
        return;
    E_Address->setText(item->data(Qt::UserRole).toString());
}

void TFormServer::LB_SpieleActivate(QListWidgetItem* item)
{
    if (item == nullptr)
        return;
    LB_SpieleChoose(item);
    B_ClientClick();
}

// The host answers searches from where it listens, on the discovery port; a host that cannot
// (the port held by a program that does not share it) still plays, found by its address.
void TFormServer::startAnswering()
{
    const QString name = m_options.name.isEmpty() ? QHostInfo::localHostName() : m_options.name;
    // Spectators watch on a port beside the game's; the host plays on without it. A game port
    // of the system's choice gives the spectators one of its choice too, as for the dedicated
    // host: the port after the one picked may be anybody's.
    if (const std::optional<quint16> watch = spectatorPort(m_options.watchPort, m_options.port))
        m_spectators->listen(m_options.listenAddress, *watch);
    const quint16 watchPort = m_spectators->isListening() ? m_spectators->port() : 0;
    m_responder = std::make_unique<TDiscoveryResponder>(
        [this, name, watchPort] { return announcementOf(*m_host, name, watchPort); });
    // "Server:" holds this machine's address unless a player typed or chose another one.
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    const std::optional<THostAndPort> typed = parseHostAndPort(E_Address->text(), m_host->port());
    const bool typedIsOwn = typed && own.contains(QHostAddress(typed->host));
    const QString address = typedIsOwn ? typed->host : firstInterfaceIP(own);
    const QString host = address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
    const QString shown = joinHostAndPort(host, m_host->port());
    m_lanInvitation = invitationLink(host, m_host->port());
    m_invitation = m_lanInvitation;
    B_Einladung->setEnabled(true);
    QString why;
    if (!m_responder->start(m_options.listenAddress, m_options.discoveryPort, &why)) {
        L_ServerAddress->setText(QStringLiteral("Server läuft unter %1 (nicht im Netz zu finden: %2)").arg(shown, why));
        return;
    }
    L_ServerAddress->setText(QStringLiteral("Server läuft unter %1").arg(shown));
}

// The router is asked for the game's port on a worker; until it answers, the line says so.
void TFormServer::startInternetOffer()
{
    m_offer = std::make_unique<TInternetOffer>(std::make_unique<TRouterPortMapper>());
    connect(m_offer.get(), &TInternetOffer::reported, this, &TFormServer::showInternetReport);
    connect(m_offer.get(), &TInternetOffer::lost, this, [this](const QString& line, const QString&) {
        L_Internet->setText(line);
        m_invitation = m_lanInvitation;
    });
    L_Internet->setText(QStringLiteral("Der Router wird um eine Portfreigabe gebeten …"));
    m_offer->start(m_host->port());
}

void TFormServer::showInternetReport(const TInternetReport& report)
{
    L_Internet->setText(report.line);
    L_Internet->setToolTip(report.line);
    if (!report.invitation.isEmpty())
        m_invitation = report.invitation;
}

void TFormServer::B_EinladungClick()
{
    if (m_invitation.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_invitation);
}

// The player windows close with the lobby: each says goodbye to its host and closes its
// connection. The host goes at once, so that no host event is handled after this.
void TFormServer::FormClose()
{
    for (TFormClient* form : m_clientForms)
        form->close();
    m_searchRefresh.stop();
    m_responder.reset();
    // The mapping is deleted on the worker; the lobby's destructor waits for it.
    if (m_offer)
        m_offer->stop();
    if (m_recordings != nullptr)
        m_recordings->close();
    m_internet->hostStopping();
    m_host.reset();
    m_spectators.reset();
}

void TFormServer::B_AufnahmenClick()
{
    if (m_recordings == nullptr)
        m_recordings = new TFormRecordings(m_options.recordingsDir, this);
    m_recordings->refresh();
    // Centred over the lobby, not at the screen's corner.
    QPoint at = frameGeometry().center() - m_recordings->rect().center();
    if (const QScreen* screen = this->screen(); screen != nullptr) {
        const QRect free = screen->availableGeometry();
        at = QPoint(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - m_recordings->width())),
                    std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - m_recordings->height())));
    }
    m_recordings->move(at);
    m_recordings->show();
    m_recordings->raise();
}

QString TFormServer::watchTarget() const
{
    const std::optional<THostAndPort> typed = parseHostAndPort(E_Address->text(), joinPort());
    if (!typed)
        return {};
    // The game chosen in the list names its spectators' port.
    const QListWidgetItem* chosen = LB_Spiele->currentItem();
    if (chosen != nullptr && chosen->data(Qt::UserRole).toString() == joinHostAndPort(typed->host, typed->port)) {
        const quint16 named = static_cast<quint16>(chosen->data(Qt::UserRole + 1).toUInt());
        if (named != 0)
            return joinHostAndPort(typed->host, named);
    }
    // The lobby's own host, on a port the system picked.
    if (m_spectators && m_spectators->isListening() && m_host && typed->port == m_host->port())
        return joinHostAndPort(typed->host, m_spectators->port());
    const std::optional<quint16> next = spectatorPort(std::nullopt, typed->port);
    return next ? joinHostAndPort(typed->host, *next) : QString();
}

QList<TFormReplay*> TFormServer::watchForms() const
{
    return findChildren<TFormReplay*>(QString(), Qt::FindDirectChildrenOnly);
}

void TFormServer::B_ZuschauenClick()
{
    const QString target = watchTarget();
    if (target.isEmpty()) {
        reportError(QStringLiteral("Unter „Server:“ steht keine Adresse, der man zusehen kann."));
        return;
    }
    auto* watch = new TFormReplay(TLiveMode{}, target, this);
    watch->show();
}

void TFormServer::B_ServerClick()
{
    if (!m_host)
        return;
    // The mode is read here only: a choice made later changes nothing for this host.
    const QString error = m_host->startHosting(m_options.port, m_options.listenAddress, gameMode());
    if (!error.isEmpty()) {
        // Nothing listens then: the lobby may try again.
        const bool notPermitted =
            error.contains(QStringLiteral("(%1)").arg(socketErrorNumber(QAbstractSocket::SocketAccessError)));
        reportError(notPermitted ? portNotPermittedText(m_options.port) : error);
        return;
    }
    B_Server->setEnabled(false);
    // The host's address takes the place of "Zurück ins Spiel".
    B_ZurueckInsSpiel->hide();
    // The host keeps the mode it started with.
    RG_Spielart->setEnabled(false);
    CB_Internet->setEnabled(false);
    startAnswering();
    if (CB_Internet->isChecked())
        startInternetOffer();
    const QString name = m_options.name.isEmpty() ? QHostInfo::localHostName() : m_options.name;
    m_internet->hostStarted(*m_host, [this, name] { return announcementOf(*m_host, name); });
    OpenClientWindow();
}

void TFormServer::B_ClientClick()
{
    // A faulty link changes nothing: the lobby may still host or join elsewhere.
    const QString typed = E_Address->text().trimmed();
    QString error;
    // A code's link goes to the coordinator as it is; an address's link is read here.
    if (isInvitationLink(typed) && !parseCodeInvitation(typed) && !parseInvitation(typed, &error)) {
        reportError(error);
        return;
    }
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
    options.nick = nextComputerName();
    ++m_computers;
    auto* bot = new TBot(options, this);
    connect(bot, &TBot::finished, bot, &QObject::deleteLater);
    m_bots.append(bot);
    bot->open();
}

QStringList TFormServer::computerNames() const
{
    QStringList names;
    for (const QPointer<TBot>& bot : m_bots)
        if (!bot.isNull())
            names.append(bot->nick());
    return names;
}

TBot* TFormServer::computerOf(const QListWidgetItem* entry) const
{
    if (entry == nullptr)
        return nullptr;
    // An entry is "address: nick name".
    for (const QPointer<TBot>& bot : m_bots)
        if (!bot.isNull() && entry->text().endsWith(QStringLiteral(": ") + bot->nick()))
            return bot.data();
    return nullptr;
}

void TFormServer::A_ComputerEntfernenClick()
{
    TBot* bot = computerOf(LB_Connected->currentItem());
    if (bot == nullptr)
        return;
    m_bots.removeAll(bot);
    bot->leave();
}

// Without a nested event loop: the menu opens and the handler returns.
void TFormServer::LB_ConnectedContextMenu(const QPoint& at)
{
    QListWidgetItem* entry = LB_Connected->itemAt(at);
    if (entry != nullptr)
        LB_Connected->setCurrentItem(entry);
    A_ComputerEntfernen->setEnabled(computerOf(entry) != nullptr);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(A_ComputerEntfernen);
    menu->popup(LB_Connected->viewport()->mapToGlobal(at));
}

void TFormServer::B_ZurueckInsSpielClick()
{
    B_ZurueckInsSpiel->hide();
    B_Server->setEnabled(false);
    B_NeueLandschaft->setEnabled(false);
    openClientWindow(m_backAddress, m_backPort, m_backNick, m_backToken);
}

// The game of the window remembered is seen while that window is connected to it.
void TFormServer::rememberGame()
{
    if (m_remembered.isNull() || !m_remembered->cs->isConnected())
        return;
    saveLastGame(TLastGame{m_remembered->cs->address(), m_remembered->cs->port(), m_remembered->windowTitle(),
                           QDateTime::currentDateTimeUtc(), m_remembered->session().rejoinToken()});
}

// A player window that closes says goodbye: no gun waits for it any more.
bool TFormServer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && !m_remembered.isNull() && watched == m_remembered.data()) {
        m_remembered.clear();
        m_lastGameTimer.stop();
        forgetLastGame();
    }
    return QWidget::eventFilter(watched, event);
}

void TFormServer::OpenClientWindow()
{
    openClientWindow(E_Address->text(), joinPort(), E_NickName->text());
}

void TFormServer::openClientWindow(const QString& address, std::uint16_t port, const QString& nick,
                                   std::optional<std::uint64_t> rejoinToken)
{
    if (m_host && !m_host->mayOpenPlayerWindow())
        return;
    QString target = address;
    // An invitation link pasted into "Server:" joins where it says, or is refused in one line.
    if (isInvitationLink(target.trimmed()) && !parseCodeInvitation(target.trimmed())) {
        QString error;
        const std::optional<TInvitation> invitation = parseInvitation(target.trimmed(), &error);
        if (!invitation) {
            reportError(error);
            return;
        }
        target = joinHostAndPort(invitation->host, invitation->port);
    }
    // One loudspeaker for all windows; a window plays nothing once it is closed.
    if (m_sounds == nullptr)
        m_sounds = new TEffectSounds(this);
    auto* form = new TFormClient(this);
    form->move(cascadePlace(form->frameGeometry().size(), static_cast<int>(m_clientForms.size())));
    m_clientForms.append(form);
    ClientForm = form;
    form->setSoundSink(m_sounds);
    // A window that joins another host keeps its games; this lobby's host records its own.
    const bool hosting = m_host && m_host->isListening();
    if (!hosting && !m_options.recordingsDir.isEmpty() &&
        QSettings().value(QLatin1String(TFormClient::RecordSetting), true).toBool())
        form->setRecorder(std::make_unique<TPlayedGameFile>(m_options.recordingsDir));
    form->show();
    form->cs->setAddress(target);
    form->cs->setCoordinator(m_internet->coordinator());
    form->cs->setPort(port);
    form->setRejoinToken(rejoinToken);
    form->join();
    // A game of another host is remembered for "Zurück ins Spiel" once the window is in it;
    // this lobby's own host ends with the lobby and keeps no gun.
    if (!target.isEmpty() && !(m_host && m_host->isListening())) {
        form->installEventFilter(this);
        connect(form->cs, &TClientSocket::connected, this, [this, form] {
            m_remembered = form;
            rememberGame();
            m_lastGameTimer.start();
        });
    }
    // Without an address the socket has reported "No address specified"; the window keeps
    // its design caption.
    if (target.isEmpty())
        return;
    // The welcome that the nick name answers is handled only after this handler returns, so
    // it always finds this caption.
    form->setWindowTitle(nick);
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
    if (m_internet != nullptr)
        m_internet->gameChanged();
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
