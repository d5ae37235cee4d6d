#pragma once

#include "host/DiscoveryResponder.h"
#include "host/Host.h"
#include "host/RecorderFanOut.h"
#include "host/Spectators.h"
#include "protocol/Discovery.h"
#include "model/Spiel.h"
#include "host/Limits.h"
#include "protocol/Rejoin.h"
#include "toolkit/DefaultPort.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace krachberg {

class TBot;
class TEffectSounds;
class TFileRecorder;
class TFormClient;
class TFormRecordings;
class TFormReplay;
class TGameSearch;
class TInternetOffer;
class TInternetPanel;
class TPaintBox;
struct TInternetReport;

struct TLobbyOptions {
    // The port for hosting and for joining. With 0 the system picks the port to listen on, and
    // this lobby's own player windows join that one.
    std::uint16_t port = DefaultPort;
    // Without one, the generator is seeded from the clock.
    std::optional<std::uint32_t> seed;
    // The game mode selected in "Spielart" when the lobby opens.
    TGameMode gameMode = TGameMode::TakeTurns;
    // Where "Server starten" listens: every interface, IPv6 and IPv4, so that other machines
    // can join. The host's answers to searches listen there too.
    QHostAddress listenAddress = QHostAddress(QHostAddress::Any);
    // Seconds for a shot when taking turns, 0 for no limit.
    std::int32_t turnTimeS = DefaultTurnTimeS;
    // Seconds a player whose connection breaks during a game keeps its gun, 0: a break is a
    // leave.
    std::int32_t rejoinTimeS = DefaultRejoinTimeS;
    std::int32_t maxPerAddress = DefaultMaxPerAddress;

    // Finding games on the LAN. The name this lobby's host answers with; empty: this
    // machine's host name.
    QString name;
    // The UDP port where the host answers searches and where the searches go (0: the host
    // answers on a port of the system's choice, as tests need).
    std::uint16_t discoveryPort = DiscoveryPort;
    // Whether "Spiele im Netz" asks the whole LAN (every interface's broadcast address and
    // IPv6 multicast). Off unless the program turns it on, so that no lobby made in a test
    // sends anything to a network beyond its own.
    bool searchLan = false;
    // Further addresses asked at each refresh, on discoveryPort.
    QList<QHostAddress> searchTargets;
    // Games on the internet: the coordinator that "Vermittlung:" starts with (empty: the one
    // the settings remember) and whether this lobby's game is listed there.
    QString coordinator;
    bool isPublic = false;
    // Where the host keeps its last LobbyKeptGames games and "Aufnahmen" finds them; empty:
    // the host records nothing.
    QString recordingsDir;
    // An invitation from the command line ("ADDRESS:PORT"): the lobby opens a player window
    // that joins there at once; empty: none.
    QString joinAddress;
    // The spectators' port of this lobby's host (host/Spectators.h): unset, the game's port
    // + 1 (with port 0, one the system picks); 0: none.
    std::optional<std::uint16_t> watchPort;
    std::int32_t maxSpectators = DefaultMaxSpectators;
};

// The lobby, the program's main window "Krachberg": host a game ("Server starten") or join one
// ("Client starten"). It owns the host of this run (registry, authoritative game, listening
// socket) and every player window it opens; closing it ends the program.
class TFormServer : public QWidget, private THostView {
    Q_OBJECT

public:
    explicit TFormServer(const TLobbyOptions& options = {}, QWidget* parent = nullptr);
    ~TFormServer() override;

    // The controls; each one's Qt object name is its name.
    QPushButton* B_Server;
    QPushButton* B_Client;
    QLineEdit* E_Address;
    QListWidget* LB_Connected;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* E_NickName;
    QPushButton* B_NeueLandschaft;
    // Adds a computer player to the game that this lobby hosts; enabled only while it hosts
    // and a slot is free.
    QPushButton* B_Computer;
    TPaintBox* Anzeige;
    QGroupBox* RG_Spielart;
    // Below the design's controls: where this lobby's host can be reached once it hosts, and
    // the games found on the LAN ("Spiele im Netz").
    QLabel* L_ServerAddress;
    QLabel* Label4;
    QListWidget* LB_Spiele;

    // How often "Spiele im Netz" asks again, and how long a game that stopped answering stays.
    static constexpr int SearchRefreshMs = 2000;
    static constexpr int FoundGameLifetimeMs = 5000;
    // Below the LAN's list: the coordinator, the invitation code and the games on the
    // internet (lobby/InternetPanel.h).
    TInternetPanel* internetPanel() const { return m_internet; }
    // "Computer entfernen", in the context menu of the connected list: ends the computer
    // player of the chosen entry, if this lobby started it.
    QAction* A_ComputerEntfernen;
    // The computer players this lobby started that still play, by nick name.
    QStringList computerNames() const;
    // The computer player that the list's entry shows, if this lobby started it.
    TBot* computerOf(const QListWidgetItem* entry) const;
    // "Zurück ins Spiel": shown when the lobby opens while the game that its player window
    // last joined may still hold that player's gun (lobby/LastGame.h); joins it again with
    // the same nick name.
    QPushButton* B_ZurueckInsSpiel;
    // How often the game joined is noted as still seen while its window is connected.
    static constexpr int LastGameSeenMs = 5000;
    // Opens the list of the games this lobby's host recorded.
    QPushButton* B_Aufnahmen;
    TFormRecordings* recordingsForm() const { return m_recordings; }
    // "Zuschauen": watches the game chosen in "Spiele im Netz", or the one at "Server:", live
    // in a window of its own (client/FormReplay.h).
    QPushButton* B_Zuschauen;
    // The windows "Zuschauen" opened and that are still open.
    QList<TFormReplay*> watchForms() const;
    // Where "Zuschauen" connects: the chosen game's spectators' port, or the port of
    // "Server:" (or joinPort()) + 1; empty when "Server:" holds no address.
    QString watchTarget() const;
    // The spectators of this lobby's host; null before it hosts or where the port could not
    // be opened.
    const TSpectatorServer* spectators() const { return m_spectators && m_spectators->isListening() ? m_spectators.get() : nullptr; }

    // Offering the game on the internet: the router is asked to open the game's port when
    // hosting starts (remembered between runs, off at first); the outcome is the line below
    // the games found; "Einladung kopieren" puts the link to give out on the clipboard.
    QCheckBox* CB_Internet;
    QLabel* L_Internet;
    QPushButton* B_Einladung;
    // The link "Einladung kopieren" copies: the outside address once the router has opened
    // the port, this machine's address before and without that; empty while not hosting.
    QString invitation() const { return m_invitation; }

    // The host of this run, whether it hosts or not; null once the lobby has closed.
    THost* host() const { return m_host.get(); }
    // The player window opened last, and all of them in the order they were opened.
    TFormClient* ClientForm = nullptr;
    const QList<TFormClient*>& clientForms() const { return m_clientForms; }

    // The game mode selected in "Spielart".
    TGameMode gameMode() const;
    // The nick name of the next computer player: "Computer 1", "Computer 2", ...
    QString nextComputerName() const;
    // The port that this lobby's player windows connect to.
    std::uint16_t joinPort() const;
    // The answers of this lobby's host to searches; null while it does not host.
    const TDiscoveryResponder* responder() const { return m_responder.get(); }
    // Asks the LAN at once, as the refresh does every SearchRefreshMs.
    void searchNow();

signals:
    // The lobby has closed; the program ends with it.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void connectHandlers();

    void FormCreate();
    void FormClose();
    void B_ServerClick();
    void B_ClientClick();
    void B_ComputerClick();
    void A_ComputerEntfernenClick();
    void LB_ConnectedContextMenu(const QPoint& at);
    void B_NeueLandschaftClick();
    void B_AufnahmenClick();
    void B_ZuschauenClick();
    void OpenClientWindow();
    void openClientWindow(const QString& address, std::uint16_t port, const QString& nick,
                          std::optional<std::uint64_t> rejoinToken = std::nullopt);
    void B_ZurueckInsSpielClick();
    void rememberGame();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void LB_SpieleChoose(QListWidgetItem* item);
    void LB_SpieleActivate(QListWidgetItem* item);
    void showFoundGames();
    void startAnswering();
    void startInternetOffer();
    void showInternetReport(const TInternetReport& report);
    void B_EinladungClick();

    void showClients(const QStringList& lines) override;
    void setNeueLandschaftEnabled(bool enabled) override;
    void setSlotFree(bool free) override;

    TLobbyOptions m_options;
    QButtonGroup* m_spielart = nullptr;
    // Made before the host and gone after it: the host tells it of every game.
    std::unique_ptr<TFileRecorder> m_recorder;
    std::unique_ptr<TSpectatorServer> m_spectators;
    std::unique_ptr<TRecorderFanOut> m_recorders;
    std::unique_ptr<THost> m_host;
    std::unique_ptr<TDiscoveryResponder> m_responder;
    TGameSearch* m_search = nullptr;
    TInternetPanel* m_internet = nullptr;
    QTimer m_searchRefresh;
    TFormRecordings* m_recordings = nullptr;
    QList<TFormClient*> m_clientForms;
    // The player windows' loudspeaker, made with the first window.
    TEffectSounds* m_sounds = nullptr;
    // Computer players added so far; each gets a name of its own, so their wins count apart.
    int m_computers = 0;
    // The computer players started here; each one goes once it has ended.
    QList<QPointer<TBot>> m_bots;
    // The player window whose game is remembered for "Zurück ins Spiel", and the game offered.
    QPointer<TFormClient> m_remembered;
    QTimer m_lastGameTimer;
    QString m_backAddress;
    std::uint16_t m_backPort = 0;
    QString m_backNick;
    std::optional<std::uint64_t> m_backToken;
    // The port mapping while hosting with "Im Internet anbieten"; it goes last, after the
    // host, deleting its mapping on the router.
    std::unique_ptr<TInternetOffer> m_offer;
    QString m_invitation;
    // The link to this machine's address, for players on the LAN.
    QString m_lanInvitation;
};

} // namespace krachberg
