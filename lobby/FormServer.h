#pragma once

#include "host/Host.h"
#include "protocol/Rejoin.h"
#include "toolkit/DefaultPort.h"

#include <QHostAddress>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QButtonGroup;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace krachberg {

class TFormClient;
class TPaintBox;

struct TLobbyOptions {
    // The port for hosting and for joining. With 0 the system picks the port to listen on, and
    // this lobby's own player windows join that one.
    std::uint16_t port = DefaultPort;
    // Without one, the generator is seeded from the clock.
    std::optional<std::uint32_t> seed;
    // The game mode selected in "Spielart" when the lobby opens: 0 take turns, 1 fire together.
    int gameMode = 0;
    // Where "Server starten" listens: every IPv4 interface, so that other machines can join.
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    // Seconds for a shot when taking turns, 0 for no limit.
    std::int32_t turnTimeS = DefaultTurnTimeS;
    // Seconds a player whose connection breaks during a game keeps its gun, 0: a break is a
    // leave.
    std::int32_t rejoinTimeS = DefaultRejoinTimeS;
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

    // The host of this run, whether it hosts or not; null once the lobby has closed.
    THost* host() const { return m_host.get(); }
    // The player window opened last, and all of them in the order they were opened.
    TFormClient* ClientForm = nullptr;
    const QList<TFormClient*>& clientForms() const { return m_clientForms; }

    // The selected game mode: 0 take turns, 1 fire together.
    int spielartIndex() const;
    // The port that this lobby's player windows connect to.
    std::uint16_t joinPort() const;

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
    void B_NeueLandschaftClick();
    void OpenClientWindow();

    void showClients(const QStringList& lines) override;
    void setNeueLandschaftEnabled(bool enabled) override;
    void setSlotFree(bool free) override;

    TLobbyOptions m_options;
    QButtonGroup* m_spielart = nullptr;
    std::unique_ptr<THost> m_host;
    QList<TFormClient*> m_clientForms;
};

} // namespace krachberg
