#pragma once

#include "protocol/Discovery.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace krachberg {

class TCoordinatorLink;
class TCoordinatorList;
class THost;

// The lobby's games on the internet, below its LAN list: the coordinator ("Vermittlung:",
// remembered in the settings), whether this lobby's game is listed there ("öffentlich"), its
// invitation code with "Einladung kopieren", and the public games of the coordinator
// ("Spiele im Internet"), joined by double click.
class TInternetPanel : public QWidget {
    Q_OBJECT

public:
    // The panel's design size: the lobby's width, the height its controls take.
    static constexpr int PanelWidth = 306;
    static constexpr int PanelHeight = 173;
    // How often "Spiele im Internet" asks the coordinator again; a host's entry is at most a
    // heartbeat old anyway.
    static constexpr int RefreshMs = 15000;

    // coordinator and isPublic from the command line win over the settings when given.
    TInternetPanel(const QString& coordinator, bool isPublic, QWidget* parent);
    ~TInternetPanel() override;

    QLabel* Label5;
    QLineEdit* E_Vermittlung;
    QCheckBox* CB_Oeffentlich;
    QLabel* L_Einladungscode;
    QPushButton* B_EinladungKopieren;
    QLabel* Label6;
    QListWidget* LB_Internet;

    QString coordinator() const;
    // The lobby's host listens: it registers with the coordinator, when one is set.
    void hostStarted(THost& host, std::function<TGameAnnouncement()> game);
    // The host goes: its registration goes first.
    void hostStopping();
    // The host's game has changed: its entry on the coordinator follows.
    void gameChanged();
    // The link that "Einladung kopieren" copies; empty while there is no code.
    QString invitationLink() const;

signals:
    // A game of the list was double-clicked: join it by this link.
    void joinRequested(const QString& link);

private:
    void askNow();
    void copyInvitation();

    std::unique_ptr<TCoordinatorLink> m_link;
    std::unique_ptr<TCoordinatorList> m_list;
    QTimer m_refresh;
};

} // namespace krachberg
