#pragma once

#include "client/ClientHandler.h"

#include <QWidget>

#include <memory>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStatusBar;

namespace krachberg {

class TClientSocket;
class TLabeledEdit;
class TPaintBox;
class TReconnect;

// The player window: the battlefield above, a panel with aiming, start, refresh and chat
// below, the status bar along the bottom. It lives on the host's messages through its own
// connection cs; the lobby that opens it sets cs's address (and port), opens it and then puts
// the nick name into the caption. When the connection to the host is lost, the window offers
// "Neu verbinden" and tries to come back by itself (client/Reconnect.h), to the same address
// and port with the same nick name.
class TFormClient : public QWidget, private TClientView {
    Q_OBJECT

public:
    explicit TFormClient(QWidget* parent = nullptr);
    ~TFormClient() override;

    const TClientHandler& handler() const { return *m_handler; }
    const TReconnect& reconnect() const { return *m_reconnect; }
    // How often and for how long it tries to come back; tests try faster.
    void setReconnectTiming(std::int32_t intervalMs, std::int32_t windowMs);

    // The controls, named as the players' manual and the lobby know them; each one's Qt
    // object name is its name.
    TClientSocket* cs;
    QStatusBar* sb;
    TPaintBox* Anzeige;
    QFrame* Panel1;
    TLabeledEdit* E_Winkel;
    TLabeledEdit* E_Speed;
    QSlider* tb_winkel;
    QSlider* tb_speed;
    QPushButton* B_Starten;
    QPushButton* B_Feuern;
    QPushButton* B_Refresh;
    QLineEdit* E_Chat;
    QPlainTextEdit* M_Chat;
    QPushButton* BitBtn1;
    QLabel* Label1;
    // "Neu verbinden": shown while the connection to the host is lost, in the place of Start.
    QPushButton* B_NeuVerbinden;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void placeControls();

    void FormCreate();
    void FormClose();
    void FormResize();
    // True when the key was taken and the focused control must not see it.
    bool FormKeyDown(QObject* target, QKeyEvent* event);
    void csRead(const QByteArray& bytes);
    // The host closed the connection, or it broke.
    void csDisconnect();
    void csConnect();
    void B_NeuVerbindenClick();
    void B_StartenClick();
    void B_FeuernClick();
    void B_RefreshClick();
    void BitBtn1Click();
    void tb_winkelChange();
    void tb_speedChange();
    void E_WinkelChange();
    void E_SpeedChange();
    void Label1DblClick();

    void showStart(bool visible) override;
    void showAiming(bool visible) override;
    void setStatusText(const QString& text) override;
    void appendChatLine(const QString& line) override;
    QString nickName() const override;
    void send(const QByteArray& message) override;

    std::unique_ptr<TClientHandler> m_handler;
    std::unique_ptr<TReconnect> m_reconnect;
    bool m_closed = false;
    // The chat lines relayed so far; the first may be empty and still be a line.
    int m_chatLines = 0;
};

} // namespace krachberg
