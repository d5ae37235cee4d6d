#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace krachberg {

// What came of asking the home router to forward the game's port.
enum class TMappingOutcome {
    // The router forwards externalAddress:externalPort to the game's port on this machine.
    Mapped,
    // A router answered but would not forward the port.
    Refused,
    // No router answered NAT-PMP or UPnP-IGD within the budget.
    NoRouter,
    // The router's own outside address is private or shared, or it has none to give: a second
    // router or the provider's network (CGNAT) stands in front of it.
    DoubleNat,
};

struct TPortMapping {
    TMappingOutcome outcome = TMappingOutcome::NoRouter;
    // "NAT-PMP" or "UPnP-IGD": the way the router was asked; empty when none answered.
    QString method;
    // The router's outside address where it told one (also for DoubleNat).
    QString externalAddress;
    std::uint16_t externalPort = 0;
    std::uint16_t internalPort = 0;
    // Seconds the router keeps the mapping; 0: until it is deleted.
    std::int32_t leaseS = 0;
    // What the router said, in English, for the log.
    QString detail;
};

// The address ranges that are not reachable from the internet as a router's outside address:
// private (10/8, 172.16/12, 192.168/16), shared by a provider's NAT (100.64/10), loopback,
// link-local and the unspecified address. IPv6 addresses count as public but for loopback,
// link-local and unique-local ones.
bool isPrivateOrShared(const QHostAddress& address);

// Opens the game's TCP port on the router in front of this machine. map() asks once;
// finished() tells the outcome once, within about MappingBudgetMs. A mapping with a lease is
// renewed at half its time by the mapper itself; lost() tells when a renewal fails. unmap()
// takes the mapping back; the mapper's destructor waits for that (bounded by the libraries'
// time-outs).
class TPortMapper : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void map(std::uint16_t internalPort) = 0;
    virtual void unmap() = 0;
    // Deletes the mapping and waits for the router's answer (bounded): for a program whose
    // event loop has ended, as the dedicated host's after SIGTERM. The detail for the log;
    // empty when there was no mapping.
    virtual QString unmapNow() = 0;

signals:
    void finished(const krachberg::TPortMapping& mapping);
    void lost(const QString& detail);
    // The mapping has been deleted on the router (after unmap()); detail is for the log.
    void unmapped(const QString& detail);
};

// The total time the asking may take before it counts as no router: NAT-PMP's answer is
// waited for up to NatPmpWaitMs per request (the library sends it again after 250, 500, 1000
// and 2000 ms, for a router on a busy machine), UPnP-IGD's search up to UpnpSearchMs for each of the UpnpSearchTypes kinds of
// device that miniupnpc asks for in turn until one answers, and each of its HTTP calls is
// bounded by the library's own time-out. A router on the LAN answers within milliseconds.
inline constexpr int MappingBudgetMs = 10000;
inline constexpr int NatPmpWaitMs = 3000;
inline constexpr int UpnpSearchMs = 1500;
inline constexpr int UpnpSearchTypes = 4;
// The lease asked for: two hours, renewed at half time, so that a host that dies without
// deleting its mapping leaves the port open at most that long.
inline constexpr std::int32_t MappingLeaseS = 7200;
// An external port of our own when the game's port is below 1024 (a router often keeps
// those for itself), and how many further ports are tried when the router says one is taken.
inline constexpr std::uint16_t FallbackExternalPort = 28781;
inline constexpr int ExternalPortTries = 4;

// The real mapper: NAT-PMP first (libnatpmp), then UPnP-IGD (miniupnpc), each call on a
// worker thread of its own; results come back as queued calls on the thread that made it.
class TRouterPortMapper : public TPortMapper {
    Q_OBJECT

public:
    // leaseS is the lease asked for (MappingLeaseS but in tests).
    explicit TRouterPortMapper(QObject* parent = nullptr, std::int32_t leaseS = MappingLeaseS);
    ~TRouterPortMapper() override;

    void map(std::uint16_t internalPort) override;
    void unmap() override;
    QString unmapNow() override;

    struct TRouterState;

private:
    void post(std::function<void()> job);
    void workerLoop();
    void onMapped(const TPortMapping& mapping);
    void renew();

    std::unique_ptr<TRouterState> m_state; // the worker's alone
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    std::thread m_worker;
    QTimer m_renewal;
    // unmap() has been called: a mapping that is still being made is not renewed.
    bool m_stopped = false;
};

} // namespace krachberg
