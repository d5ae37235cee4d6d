/*
 * Builds the lobby panel for games on the internet and runs two independent jobs behind it. m_list
 * asks the coordinator for its public games, on a timer and after each edit of the field, and
 * askNow turns the answer into list items that each carry a finished invitation link. m_link
 * exists only between hostStarted and hostStopping and keeps this lobby's own game registered; its
 * sinks feed the code label and the copy button. Both jobs take their address from the same text
 * field.
 */
#include "lobby/InternetPanel.h"

#include "host/CoordinatorLink.h"
#include "toolkit/CoordinatorList.h"
#include "toolkit/DesignLayout.h"
#include "toolkit/HostAndPort.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

namespace krachberg {

namespace {

constexpr const char* CoordinatorSetting = "internet/coordinator";
constexpr const char* PublicSetting = "internet/public";

const QString ListTip = QStringLiteral("Die öffentlichen Spiele der Vermittlung; ein Doppelklick tritt bei");

// Returns the pointer with its own type, so a widget is created, named and assigned in one
// statement; findChild can then find it by that object name.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Builds the row for one public game. The total is the players present plus the free places: 2
// players and 3 free read "2/5".
QString listedText(const TListedGame& listed)
{
    const TListedGameInfo& g = listed.game;
    return QStringLiteral("%1, %2, %3, %4/%5, %6")
        .arg(g.name, formatInvitationCode(listed.code),
             g.gameMode == TGameMode::FireTogether ? QStringLiteral("gemeinsam") : QStringLiteral("nacheinander"))
        .arg(g.players)
        .arg(g.players + g.free)
        .arg(listed.direct ? QStringLiteral("direkt") : QStringLiteral("über die Weiterleitung"));
}

} // namespace

TInternetPanel::TInternetPanel(const QString& coordinator, bool isPublic, QWidget* parent)
    : QWidget(parent), m_list(std::make_unique<TCoordinatorList>())
{
    const QSettings settings;
    Label5 = named(new QLabel(QStringLiteral("Vermittlung:"), this), "Label5");
    Label5->move(8, 3);
    E_Vermittlung = named(new QLineEdit(this), "E_Vermittlung");
    E_Vermittlung->setGeometry(80, 0, 121, 21);
    // setText does not emit editingFinished, so a coordinator from the command line is used but
    // not stored until the user finishes an edit.
    E_Vermittlung->setText(coordinator.isEmpty() ? settings.value(QLatin1String(CoordinatorSetting)).toString()
                                                 : coordinator);
    CB_Oeffentlich = named(new QCheckBox(QStringLiteral("öffentlich"), this), "CB_Oeffentlich");
    CB_Oeffentlich->setGeometry(208, 0, 90, 21);
    // isPublic can only switch the box on: when it is false, the stored choice decides. The
    // toggled handler is connected further down, so this initial state is not written back to the
    // settings.
    CB_Oeffentlich->setChecked(isPublic || settings.value(QLatin1String(PublicSetting), false).toBool());
    L_Einladungscode = named(new QLabel(this), "L_Einladungscode");
    L_Einladungscode->setGeometry(8, 26, 190, 16);
    L_Einladungscode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    B_EinladungKopieren = named(new QPushButton(QStringLiteral("Einladung kopieren"), this), "B_EinladungKopieren");
    B_EinladungKopieren->setGeometry(200, 22, 97, 25);
    // Stays disabled until the code sink in hostStarted reports a code that is not empty.
    B_EinladungKopieren->setEnabled(false);
    Label6 = named(new QLabel(QStringLiteral("Spiele im Internet:"), this), "Label6");
    Label6->move(8, 52);
    LB_Internet = named(new QListWidget(this), "LB_Internet");
    LB_Internet->setGeometry(8, 68, 289, 97);
    const QString coordinatorTip =
        QStringLiteral("Die Vermittlung für Spiele im Internet (HOST oder HOST:PORT); leer: keine");
    Label5->setToolTip(coordinatorTip);
    E_Vermittlung->setToolTip(coordinatorTip);
    CB_Oeffentlich->setToolTip(QStringLiteral("Das Spiel dieses Servers in der Liste der Vermittlung zeigen"));
    L_Einladungscode->setToolTip(QStringLiteral("Mit diesem Code treten andere über die Vermittlung bei"));
    B_EinladungKopieren->setToolTip(QStringLiteral("Den Einladungslink in die Zwischenablage kopieren"));
    Label6->setToolTip(ListTip);
    LB_Internet->setToolTip(ListTip);
    // A wider panel widens the field, the code's line and the list; the checkbox and the
    // button keep to the right edge.
    setAnchors(E_Vermittlung, {.growX = 1});
    setAnchors(CB_Oeffentlich, {.shiftX = 1});
    setAnchors(L_Einladungscode, {.growX = 1});
    setAnchors(B_EinladungKopieren, {.shiftX = 1});
    setAnchors(LB_Internet, {.growX = 1});
    // The geometries above are laid out for this 306 by 173 design: the list, for one, ends at 297
    // across (8 + 289) and 165 down (68 + 97).
    followDesignLayout(this, QSize(PanelWidth, PanelHeight));

    connect(E_Vermittlung, &QLineEdit::editingFinished, this, [this] {
        QSettings().setValue(QLatin1String(CoordinatorSetting), E_Vermittlung->text().trimmed());
        askNow();
    });
    connect(CB_Oeffentlich, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QLatin1String(PublicSetting), on); });
    connect(B_EinladungKopieren, &QPushButton::clicked, this, &TInternetPanel::copyInvitation);
    // Besides the double click, Enter activates an item too. The link was put into Qt::UserRole by
    // askNow, so nothing has to be worked out from the visible text.
    connect(LB_Internet, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit joinRequested(item->data(Qt::UserRole).toString()); });
    connect(&m_refresh, &QTimer::timeout, this, &TInternetPanel::askNow);
    m_refresh.start(RefreshMs);
    // Queued, so the first request goes out from the event loop after construction is over, and
    // the list does not stay empty until the first timer tick.
    QMetaObject::invokeMethod(this, &TInternetPanel::askNow, Qt::QueuedConnection);
}

// Defined here because the unique_ptr members need the complete link and list types. Members go
// before the QWidget base deletes its children, so the controls that the sinks touch outlive the
// link.
TInternetPanel::~TInternetPanel() = default;

// Trimmed, so a field holding only spaces counts as no coordinator.
QString TInternetPanel::coordinator() const
{
    return E_Vermittlung->text().trimmed();
}

void TInternetPanel::hostStarted(THost& host, std::function<TGameAnnouncement()> game)
{
    if (coordinator().isEmpty())
        return;
    // The choice is read here only, like the game mode.
    E_Vermittlung->setEnabled(false);
    CB_Oeffentlich->setEnabled(false);
    m_link = std::make_unique<TCoordinatorLink>(host, std::move(game), coordinator(), CB_Oeffentlich->isChecked());
    // Both sinks are set before start(), so that no status or code is reported ahead of them. The
    // null test covers a line that arrives while reset() destroys the link, since the pointer is
    // cleared first.
    m_link->setStatusSink([this](const QString& line) {
        // The code's line stays; what comes after it goes into its tool tip.
        if (line.startsWith(QStringLiteral("Einladungscode: ")) || m_link == nullptr || m_link->code().isEmpty())
            L_Einladungscode->setText(line);
        L_Einladungscode->setToolTip(line);
    });
    m_link->setCodeSink([this](const QString& code) { B_EinladungKopieren->setEnabled(!code.isEmpty()); });
    m_link->start();
}

void TInternetPanel::gameChanged()
{
    if (m_link)
        m_link->gameChanged();
}

// Must run while the host still lives, because the link was built on a reference to it. Afterwards
// gameChanged does nothing and invitationLink is empty.
void TInternetPanel::hostStopping()
{
    m_link.reset();
}

QString TInternetPanel::invitationLink() const
{
    return m_link ? m_link->invitationLink() : QString();
}

// Without a link the clipboard keeps what it held.
void TInternetPanel::copyInvitation()
{
    const QString link = invitationLink();
    if (!link.isEmpty())
        QApplication::clipboard()->setText(link);
}

void TInternetPanel::askNow()
{
    const QString where = coordinator();
    if (where.isEmpty()) {
        LB_Internet->clear();
        return;
    }
    // where is captured by value: the links are then built for the coordinator that was asked,
    // even if the field is edited before the answer comes.
    m_list->ask(where, [this, where](const QList<TListedGame>& games, const QString& failure) {
        LB_Internet->clear();
        if (!failure.isEmpty()) {
            // Starts again from ListTip each time, so the reasons of repeated failures do not pile
            // up. The list is already empty by now.
            LB_Internet->setToolTip(ListTip + QStringLiteral(" (") + failure + QLatin1Char(')'));
            return;
        }
        LB_Internet->setToolTip(ListTip);
    // A wider panel widens the field, the code's line and the list; the checkbox and the
    // button keep to the right edge.
    setAnchors(E_Vermittlung, {.growX = 1});
    setAnchors(CB_Oeffentlich, {.shiftX = 1});
    setAnchors(L_Einladungscode, {.growX = 1});
    setAnchors(B_EinladungKopieren, {.shiftX = 1});
    setAnchors(LB_Internet, {.growX = 1});
    followDesignLayout(this, QSize(PanelWidth, PanelHeight));
        // If the text does not parse, it stands as the host as it is, with the default port.
        const std::optional<THostAndPort> at = parseHostAndPort(where, DefaultCoordinatorPort);
        for (const TListedGame& listed : games) {
            // The constructor appends the item to the list, which owns it; the next clear()
            // deletes it.
            auto* item = new QListWidgetItem(listedText(listed), LB_Internet);
            item->setData(Qt::UserRole, codeInvitationLink(listed.code, at ? at->host : where,
                                                           at ? at->port : DefaultCoordinatorPort));
        }
    });
}

} // namespace krachberg
