#pragma once

#include "toolkit/PortMapper.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class QTcpSocket;

namespace krachberg {

// Whether the host's outside address was seen to answer.
enum class TReach {
    // Nothing to check: there is no mapping.
    NotChecked,
    // A connection to the outside address and port from this machine was accepted.
    Answered,
    // The router confirmed the mapping, but does not let this machine reach its own outside
    // address (most routers do not): only a player outside can tell.
    RouterOnly,
};

// What the host tells of its offer on the internet, once the router has answered.
struct TInternetReport {
    TPortMapping mapping;
    TReach reach = TReach::NotChecked;
    // The line under the lobby's host view, in German.
    QString line;
    // The dedicated host's log line.
    QString logLine;
    // The link to give out: "krachberg://203.0.113.5:28781"; empty without a mapping.
    QString invitation;
};

// The texts of a report, one line each.
QString internetLine(const TPortMapping& mapping, TReach reach);
QString internetLogLine(const TPortMapping& mapping, TReach reach);

// How long the host waits for its own outside address to accept a connection.
inline constexpr int ReachCheckMs = 3000;

// Offers a host on the internet: maps the game's port on the router (through the mapper it is
// given), then checks that the outside address answers, and reports both once.
class TInternetOffer : public QObject {
    Q_OBJECT

public:
    explicit TInternetOffer(std::unique_ptr<TPortMapper> mapper, QObject* parent = nullptr);
    ~TInternetOffer() override;

    void start(std::uint16_t gamePort);
    // Takes the mapping back; the router's answer comes later (unmapped).
    void stop();
    // The same, waiting for the router's answer: after the event loop has ended.
    QString stopNow();
    // The report once there is one.
    const TInternetReport* report() const { return m_done ? &m_report : nullptr; }

signals:
    void reported(const krachberg::TInternetReport& report);
    // A renewal failed: the port is no longer open.
    void lost(const QString& line, const QString& logLine);

private:
    void onMapped(const TPortMapping& mapping);
    void finishCheck(TReach reach);

    std::unique_ptr<TPortMapper> m_mapper;
    TInternetReport m_report;
    bool m_done = false;
    QTcpSocket* m_check = nullptr;
    QTimer m_checkTimeout;
};

} // namespace krachberg
