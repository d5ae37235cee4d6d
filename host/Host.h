#pragma once

#include "host/Clients.h"
#include "host/Score.h"
#include "model/Spiel.h"
#include "toolkit/ServerSocket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace krachberg {

class TSurface;

// What the host changes outside itself: the lobby's list of connected clients and its
// "Neue Landschaft" button, and a log with one line per event for the dedicated host.
class THostView {
public:
    virtual ~THostView() = default;
    virtual void ShowClients(const QStringList& lines) = 0;
    virtual void SetNeueLandschaftEnabled(bool enabled) = 0;
    virtual void LogEvent(const QString& line) { (void)line; }
    // True while the host listens and has room for one more client; told whenever that may
    // have changed, so a lobby can offer its "Computer" button only then.
    virtual void setSlotFree(bool free) { (void)free; }
};

// The host of one run: the registry, the authoritative game and the listening socket, and its
// reaction to every connection event and player message. The lobby window owns one, the
// dedicated host too.
class THost {
public:
    // The game draws on paintBox, which may be null. The view may be null as well, or set
    // later; it must outlive the host or be reset first.
    explicit THost(TSurface* paintBox = nullptr, THostView* view = nullptr);
    THost(const THost&) = delete;
    THost& operator=(const THost&) = delete;

    void SetView(THostView* view) { m_view = view; }

    // Opens the listening socket. Empty on success, otherwise the error text for the message
    // box ("Windows socket error: ..."); ss.ErrorString() has the system's reason alone.
    QString Listen(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::AnyIPv4));
    quint16 Port() const { return ss.Port(); }

    // "CCC:" and a state string made afresh for each receiver, to every registered client in
    // registry order; the lobby's "Neue Landschaft" sends HostCode::NewLandscape with it.
    void SendStateToAll(std::int32_t code);
    void SendToAll(QByteArrayView message);

    void ssClientConnect(const TServerConnection& Socket);
    void ssClientRead(const TServerConnection& Socket, const QByteArray& message);
    void ssClientDisconnect(const TServerConnection& Socket);

    TCLients Clients;
    TSpiel Spiel;
    // 1 from a start until the game ends, otherwise 0.
    std::int32_t GameRunning = 0;
    TServerSocket ss;
    // The wins of every nick name since this host was made.
    TScore Score;

private:
    void handleMessage(const TServerConnection& Socket, const QByteArray& message);
    void nickName(std::int32_t id, const QByteArray& payload, bool running);
    void start(std::int32_t id, const QByteArray& payload);
    void shot(std::int32_t id, const QByteArray& payload);
    void leave(std::int32_t id);
    void showClients();
    void relayHostLine(const QString& line);
    void setNeueLandschaftEnabled(bool enabled);
    void log(const QString& line);

    THostView* m_view = nullptr;
};

} // namespace krachberg
