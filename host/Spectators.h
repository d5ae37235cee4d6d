#pragma once

#include "host/GameRecorder.h"
#include "host/SpectatorRoom.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QTcpSocket;

namespace krachberg {

class TSession;

// The spectators' port of a host on gamePort: watchPort where given (0: none), otherwise the
// next port (none after 65535; with 0, the system picks both). None for no spectators.
std::optional<quint16> spectatorPort(std::optional<std::uint16_t> watchPort, std::uint16_t gamePort);
// The session's state as a message a spectator can start from, while no state went to all.
QByteArray currentStateMessage(const TSession& session);

// The spectators' port beside a host: it listens, admits and closes by the room's rules
// (host/SpectatorRoom.h) and streams the games to every spectator. The host tells it what it
// sends to all as it tells any recorder, after its players' sends, so that the spectators'
// copies never come before a player's. Each message is serialised once and written to each
// spectator; one whose queue would grow past the send cap is closed, never waited for. It
// reads nothing but a bounded handshake, which it drops.
class TSpectatorServer : public TGameRecorder {
public:
    explicit TSpectatorServer(TSpectatorLimits limits = {});
    ~TSpectatorServer() override;
    TSpectatorServer(const TSpectatorServer&) = delete;
    TSpectatorServer& operator=(const TSpectatorServer&) = delete;

    // Listens on port (0: the system picks one); false with the reason in errorString().
    bool listen(const QHostAddress& address, quint16 port);
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    // Closes the port and every spectator.
    void stop();

    // The current state message, for a newcomer before any state went to all.
    void setCurrentState(std::function<QByteArray()> state) { m_state = std::move(state); }
    // Told the number of spectators whenever it changes.
    void setCountChanged(std::function<void(std::int32_t)> changed) { m_countChanged = std::move(changed); }
    // One line per spectator coming and going, at SpectatorLogRate.
    void setLog(std::function<void(const QString&)> log) { m_log = std::move(log); }

    std::int32_t count() const { return m_room.count(); }

    void gameStarted(std::int64_t nowMs) override;
    void sentToAll(std::int64_t nowMs, QByteArrayView message) override;
    void gameEnded(std::int64_t nowMs) override;

private:
    void accept();
    void refuse(QTcpSocket* socket, TSpectatorAdmission why);
    // Closes a spectator from the host's side, at once.
    void drop(std::uint64_t id, const QString& why);
    void gone(std::uint64_t id);
    void log(const QString& line);

    TSpectatorRoom m_room;
    QTcpServer m_server;
    std::map<std::uint64_t, QTcpSocket*> m_sockets;
    std::uint64_t m_nextId = 1;
    std::function<QByteArray()> m_state;
    std::function<void(std::int32_t)> m_countChanged;
    std::function<void(const QString&)> m_log;
    QElapsedTimer m_clock;
};

} // namespace krachberg
