#pragma once

#include "protocol/Coordination.h"
#include "protocol/Discovery.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QTcpSocket;

namespace krachberg {

class THost;

// A host's registration with a coordinator (protocol/Coordination.h): one outbound
// connection that registers the game, sends a heartbeat every HeartbeatIntervalMs and gets
// the invitation code; when a player waits at the relay, it opens a connection to the relay
// with the ticket and, once paired, hands it to the host as a player's connection with the
// player's address as the coordinator saw it. When the coordinator cannot be reached or
// refuses, it says so in one German line and tries again later; the host plays on in the
// LAN all the while. Its code stays the same across a broken connection (it claims it back).
class TCoordinatorLink {
public:
    // coordinator: "HOST" or "HOST:PORT" (toolkit/HostAndPort.h), DefaultCoordinatorPort
    // without one. game tells the host's game as the LAN search does.
    TCoordinatorLink(THost& host, std::function<TGameAnnouncement()> game, const QString& coordinator,
                     bool isPublic);
    TCoordinatorLink(const TCoordinatorLink&) = delete;
    TCoordinatorLink& operator=(const TCoordinatorLink&) = delete;
    ~TCoordinatorLink();

    // Each German line of what it does: the code, how players come, why it failed.
    void setStatusSink(std::function<void(const QString&)> sink) { m_status = std::move(sink); }
    // Told whenever the code changes (empty: none yet or none any more).
    void setCodeSink(std::function<void(const QString&)> sink) { m_codeSink = std::move(sink); }
    void start();
    // The game has changed (a player came or went): a heartbeat goes soon, at most one each
    // ChangedBeatMs, so that the coordinator's list is current.
    void gameChanged();
    static constexpr int ChangedBeatMs = 2000;

    // "K7M2-QX9P", or empty while there is none.
    QString code() const;
    // "krachberg://K7M2-QX9P@HOST[:PORT]", or empty while there is no code.
    QString invitationLink() const;
    std::optional<bool> direct() const { return m_direct; }
    int relaysWaiting() const { return m_relaysWaiting; }

private:
    void connectNow();
    void lineArrived(const QByteArray& line);
    void failed(const QString& why);
    void openRelay(const TRelayRequest& request);
    void say(const QString& line);
    THeartbeat heartbeat() const;

    THost& m_host;
    std::function<TGameAnnouncement()> m_game;
    QString m_coordinatorHost;
    std::uint16_t m_coordinatorPort = DefaultCoordinatorPort;
    bool m_valid = false;
    bool m_isPublic = false;
    std::function<void(const QString&)> m_status;
    std::function<void(const QString&)> m_codeSink;

    QPointer<QTcpSocket> m_socket;
    TLineReader m_reader;
    QTimer m_heartbeat;
    QTimer m_retry;
    QTimer m_changedBeat;
    std::optional<TCodeClaim> m_claim;
    bool m_registered = false;
    std::optional<bool> m_direct;
    int m_relaysWaiting = 0;
    // The last failure told, so that a coordinator that stays down is told once.
    QString m_lastFailure;
};

} // namespace krachberg
