/*
 * Asks the router to forward a TCP port, renews the forwarding before its lease runs out and
 * deletes it when told to or on destruction. The public methods only queue jobs; one worker thread
 * runs them in order, and so a deletion follows the mapping it undoes. The router state, with its
 * protocol handles and the mapping held, is touched by the worker alone once that thread runs, and
 * therefore needs no lock. Results travel back as queued calls to the mapper's own thread, where
 * the renewal timer and the stop flag live.
 */
#include "toolkit/PortMapper.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>

#include <QMetaObject>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <chrono>
#include <poll.h>
#include <string>

namespace krachberg {

namespace {

using Clock = std::chrono::steady_clock;

// UPnP-IGD's answers that matter here (the IGD's WANIPConnection errors).
constexpr int UpnpConflictInMappingEntry = 718;
constexpr int UpnpSamePortValuesRequired = 724;
constexpr int UpnpOnlyPermanentLeasesSupported = 725;
// The name the mapping carries in the router's list.
constexpr const char* MappingDescription = "Krachberg";
// The search's multicast hops: the router is the next one.
constexpr unsigned char UpnpSearchTtl = 2;

// NATPMP_TRYAGAIN can read as "no answer" because natPmpAnswer() hands it on only once its
// deadline has passed.
QString natPmpError(int code)
{
    switch (code) {
    case NATPMP_TRYAGAIN:
        return QStringLiteral("no answer");
    case NATPMP_ERR_NOGATEWAYSUPPORT:
        return QStringLiteral("the gateway does not speak NAT-PMP");
    case NATPMP_ERR_NOTAUTHORIZED:
        return QStringLiteral("not authorized");
    case NATPMP_ERR_NETWORKFAILURE:
        return QStringLiteral("network failure");
    case NATPMP_ERR_OUTOFRESOURCES:
        return QStringLiteral("out of resources");
    case NATPMP_ERR_CANNOTGETGATEWAY:
        return QStringLiteral("no default gateway");
    default:
        return QStringLiteral("error %1").arg(code);
    }
}

// Waits for the answer to the request just sent, letting the library send it again on its
// schedule, until deadline; NATPMP_TRYAGAIN when none came.
int natPmpAnswer(natpmp_t& natpmp, natpmpresp_t& response, Clock::time_point deadline)
{
    // Each round reads, or resends if the library's timer has run out, then sleeps until data
    // arrives, the next resend is due or the deadline comes. Any result but NATPMP_TRYAGAIN is
    // final, 0 being success.
    for (;;) {
        const int rc = readnatpmpresponseorretry(&natpmp, &response);
        if (rc != NATPMP_TRYAGAIN)
            return rc;
        timeval retry{};
        if (getnatpmprequesttimeout(&natpmp, &retry) != 0)
            return NATPMP_ERR_NOPENDINGREQ;
        // Checked after the read, so that an answer already waiting is taken even when the
        // deadline has just passed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return NATPMP_TRYAGAIN;
        // The added millisecond makes up for the truncated microseconds: with 249.9 ms to go, 249
        // would wake just before the resend is due and make the loop poll again for nothing; 250
        // wakes after it.
        const long retryMs = retry.tv_sec * 1000 + retry.tv_usec / 1000 + 1;
        pollfd readable{natpmp.s, POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(std::min<long long>(left, std::max(retryMs, 1L))));
    }
}

// The external ports tried: the game's own, or ours below 1024, then the ones after it.
std::uint16_t externalCandidate(std::uint16_t internalPort, int attempt)
{
    // Port 80 starts at 28781, so attempts 0 to 3 give 28781 to 28784; port 5000 gives 5000 to
    // 5003.
    const int first = internalPort >= 1024 ? internalPort : FallbackExternalPort;
    int port = first + attempt;
    // Past the top the count goes on at 1024, never in the low ports: for 65534 the attempts give
    // 65534, 65535, 1024, 1025. The sum needs an int, since 16 bits would wrap to 0.
    if (port > 65535)
        port = 1024 + (port - 65536);
    return static_cast<std::uint16_t>(port);
}

} // namespace

// Decides whether a mapping would be of any use: map() reports DoubleNat for an address that this
// accepts. A null address, as from text that did not parse, counts as not public.
bool isPrivateOrShared(const QHostAddress& address)
{
    if (address.isNull() || address.isLoopback() || address.isLinkLocal())
        return true;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        struct TRange {
            quint32 base;
            int bits;
        };
        constexpr TRange NonPublic[] = {
            {0x0a000000, 8}, {0xac100000, 12}, {0xc0a80000, 16}, {0x64400000, 10}, {0x00000000, 8},
        };
        for (const TRange& r : NonPublic)
            if ((v4 >> (32 - r.bits)) == (r.base >> (32 - r.bits)))
                return true;
        return false;
    }
    return address.isUniqueLocalUnicast();
}

// What the worker keeps between jobs. While a mapping is held, just one of natPmpOpen and upnpOpen
// is set, and it tells refresh() and remove() which protocol made the mapping.
struct TRouterPortMapper::TRouterState {
    TPortMapping mapping; // outcome Mapped while the router holds one
    bool natPmpOpen = false;
    natpmp_t natpmp{};
    bool upnpOpen = false;
    UPNPUrls urls{};
    IGDdatas data{};
    std::string lanAddress;
    // Written by the mapper's constructor before the worker starts, and only read after that.
    std::int32_t leaseAsked = MappingLeaseS;

    ~TRouterState()
    {
        closeNatPmp();
        closeUpnp();
    }
    // The flag makes a second call harmless: remove() closes both handles and the destructor does
    // so again.
    void closeNatPmp()
    {
        if (natPmpOpen)
            closenatpmp(&natpmp);
        natPmpOpen = false;
    }
    void closeUpnp()
    {
        if (upnpOpen)
            FreeUPNPUrls(&urls);
        upnpOpen = false;
    }
    bool mapped() const { return mapping.outcome == TMappingOutcome::Mapped; }

    TPortMapping map(std::uint16_t internalPort);
    bool refresh(QString* detail);
    QString remove();
};

// Tries NAT-PMP, then UPnP-IGD, and returns at the first mapping or the first private outside
// address. Only success stores the result in mapping and leaves its protocol's handle open for the
// renewals and the deletion; the other ways out close what they opened. Failures on the way are
// gathered in details for the log.
TPortMapping TRouterPortMapper::TRouterState::map(std::uint16_t internalPort)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(MappingBudgetMs);
    TPortMapping out;
    out.internalPort = internalPort;
    QStringList details;
    bool routerAnswered = false;
    bool noExternalAddress = false;

    // NAT-PMP: the router's outside address, then the mapping; the router picks the external
    // port itself when the one asked for is taken.
    const int opened = initnatpmp(&natpmp, 0, 0);
    natPmpOpen = opened == 0;
    if (natPmpOpen) {
        natpmpresp_t response{};
        sendpublicaddressrequest(&natpmp);
        // Each of the two NAT-PMP waits ends after 3000 ms or at the overall deadline, whichever
        // is earlier. Together they take at most about 6 of the 10 seconds, which leaves time for
        // the UPnP search.
        const int rc = natPmpAnswer(natpmp, response, std::min(deadline, Clock::now() + std::chrono::milliseconds(NatPmpWaitMs)));
        if (rc == 0) {
            routerAnswered = true;
            out.method = QStringLiteral("NAT-PMP");
            // The reply holds the address in network byte order, while QHostAddress takes a number
            // in the host's order; without the conversion a little-endian machine would read the
            // four parts backwards.
            const QHostAddress external(qFromBigEndian<quint32>(&response.pnu.publicaddress.addr.s_addr));
            out.externalAddress = external.toString();
            if (isPrivateOrShared(external)) {
                out.outcome = TMappingOutcome::DoubleNat;
                out.detail = QStringLiteral("NAT-PMP: the router's outside address %1 is private or shared")
                                 .arg(out.externalAddress);
                closeNatPmp();
                return out;
            }
            // One request with the first candidate is enough here, unlike the loop over ports for
            // UPnP-IGD below.
            sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_TCP, internalPort, externalCandidate(internalPort, 0),
                                      static_cast<std::uint32_t>(leaseAsked));
            const int mappedRc = natPmpAnswer(natpmp, response,
                                              std::min(deadline, Clock::now() + std::chrono::milliseconds(NatPmpWaitMs)));
            if (mappedRc == 0) {
                out.outcome = TMappingOutcome::Mapped;
                // The port and the lifetime come from the reply, not from the request, since the
                // router may grant others than those asked for.
                out.externalPort = response.pnu.newportmapping.mappedpublicport;
                out.leaseS = static_cast<std::int32_t>(response.pnu.newportmapping.lifetime);
                out.detail = QStringLiteral("NAT-PMP");
                mapping = out;
                return out;
            }
            details << QStringLiteral("NAT-PMP mapping: %1").arg(natPmpError(mappedRc));
        } else {
            // This code comes in a reply from the router, so there is one, but it has no outside
            // address to tell. UPnP-IGD still gets its turn.
            if (rc == NATPMP_ERR_NETWORKFAILURE) {
                routerAnswered = true;
                noExternalAddress = true;
            }
            details << QStringLiteral("NAT-PMP: %1").arg(natPmpError(rc));
        }
        closeNatPmp();
    } else {
        details << QStringLiteral("NAT-PMP: %1").arg(natPmpError(opened));
    }

    // UPnP-IGD: search the router, ask its outside address, then map.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left > 0) {
        int error = 0;
        // The search asks for its device types one after the other, so the time left is shared
        // among them. With 7000 ms left the share is 1750, cut to 1500; with 4000 left it is 1000.
        // The lower bound matters for 3 ms or less, where the division gives 0.
        const auto searchMs = std::max<long long>(1, std::min<long long>(left / UpnpSearchTypes, UpnpSearchMs));
        UPNPDev* devices = upnpDiscover(static_cast<int>(searchMs), nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0,
                                        UpnpSearchTtl, &error);
        if (devices == nullptr) {
            details << QStringLiteral("UPnP-IGD: no answer to the search");
        } else {
            std::array<char, 64> lan{};
#if MINIUPNPC_API_VERSION >= 18
            std::array<char, 64> wan{};
            const int igd = UPNP_GetValidIGD(devices, &urls, &data, lan.data(), lan.size(), wan.data(), wan.size());
            // The library's code for a device that is no gateway moved from 3 to 4 when version 18
            // of its interface put in a new result, so the number has to follow the version.
            constexpr int NotAnIgd = 4;
#else
            const int igd = UPNP_GetValidIGD(devices, &urls, &data, lan.data(), static_cast<int>(lan.size()));
            constexpr int NotAnIgd = 3;
#endif
            // The list can go already: urls and data hold what the later calls need.
            freeUPNPDevlist(devices);
            upnpOpen = igd != 0;
            // This machine's address as seen on the way to the router; the mapping requests name
            // it as the target of the forwarding.
            lanAddress = lan.data();
            if (igd == 0 || igd == NotAnIgd) {
                details << QStringLiteral("UPnP-IGD: no internet gateway among the devices found");
            } else {
                routerAnswered = true;
                out.method = QStringLiteral("UPnP-IGD");
                std::array<char, 64> external{};
                const int rc = UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, external.data());
                const QHostAddress address(QString::fromLatin1(external.data()));
                if (rc != UPNPCOMMAND_SUCCESS || address.isNull() || address == QHostAddress(QHostAddress::AnyIPv4)) {
                    noExternalAddress = true;
                    details << QStringLiteral("UPnP-IGD: the router has no outside address");
                } else if (isPrivateOrShared(address)) {
                    out.externalAddress = address.toString();
                    out.outcome = TMappingOutcome::DoubleNat;
                    out.detail = QStringLiteral("UPnP-IGD: the router's outside address %1 is private or shared")
                                     .arg(out.externalAddress);
                    closeUpnp();
                    return out;
                } else {
                    out.externalAddress = address.toString();
                    const std::string in = std::to_string(internalPort);
                    for (int attempt = 0; attempt < ExternalPortTries; ++attempt) {
                        const std::uint16_t port = externalCandidate(internalPort, attempt);
                        const std::string ext = std::to_string(port);
                        std::int32_t lease = leaseAsked;
                        int added = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, ext.c_str(), in.c_str(),
                                                        lanAddress.c_str(), MappingDescription, "TCP", nullptr,
                                                        std::to_string(lease).c_str());
                        // The same port is asked for once more without an end. The lease of 0 goes
                        // into the result, and onMapped() then starts no renewal.
                        if (added == UpnpOnlyPermanentLeasesSupported) {
                            lease = 0;
                            added = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, ext.c_str(), in.c_str(),
                                                        lanAddress.c_str(), MappingDescription, "TCP", nullptr, "0");
                        }
                        if (added == UPNPCOMMAND_SUCCESS) {
                            out.outcome = TMappingOutcome::Mapped;
                            out.externalPort = port;
                            out.leaseS = lease;
                            out.detail = QStringLiteral("UPnP-IGD");
                            mapping = out;
                            return out;
                        }
                        details << QStringLiteral("UPnP-IGD mapping of port %1: %2 (%3)")
                                       .arg(port)
                                       .arg(QString::fromLatin1(strupnperror(added)))
                                       .arg(added);
                        // These two codes lead on to the next candidate port; any other failure
                        // ends the tries. The deadline is looked at only between tries, so a call
                        // under way can run past it.
                        const bool taken = added == UpnpConflictInMappingEntry || added == UpnpSamePortValuesRequired;
                        if (!taken || Clock::now() >= deadline)
                            break;
                    }
                }
            }
            closeUpnp();
        }
    } else {
        details << QStringLiteral("no time left to search for UPnP-IGD");
    }

    out.detail = details.join(QStringLiteral("; "));
    // The order matters: a missing outside address outranks a refusal, and a refusal outranks
    // silence, so NoRouter is left for when neither protocol got an answer.
    out.outcome = noExternalAddress ? TMappingOutcome::DoubleNat
                  : routerAnswered  ? TMappingOutcome::Refused
                                    : TMappingOutcome::NoRouter;
    if (!routerAnswered)
        out.method.clear();
    return out;
}

// Asks for the same mapping again, for another lease.
bool TRouterPortMapper::TRouterState::refresh(QString* detail)
{
    if (!mapped())
        return false;
    if (natPmpOpen) {
        natpmpresp_t response{};
        sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_TCP, mapping.internalPort, mapping.externalPort,
                                  static_cast<std::uint32_t>(leaseAsked));
        const int rc = natPmpAnswer(natpmp, response, Clock::now() + std::chrono::milliseconds(NatPmpWaitMs));
        // A renewal that comes back with another external port counts as failed, since the port
        // already reported through finished() would no longer lead here.
        if (rc == 0 && response.pnu.newportmapping.mappedpublicport == mapping.externalPort) {
            mapping.leaseS = static_cast<std::int32_t>(response.pnu.newportmapping.lifetime);
            return true;
        }
        *detail = QStringLiteral("NAT-PMP renewal: %1").arg(rc == 0 ? QStringLiteral("another port given") : natPmpError(rc));
        return false;
    }
    if (upnpOpen) {
        const std::string ext = std::to_string(mapping.externalPort);
        const std::string in = std::to_string(mapping.internalPort);
        // Sends the lease that was granted, not the one first asked for. It stays unchanged on
        // success, so the renewals keep an even pace.
        const int rc = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, ext.c_str(), in.c_str(),
                                           lanAddress.c_str(), MappingDescription, "TCP", nullptr,
                                           std::to_string(mapping.leaseS).c_str());
        if (rc == UPNPCOMMAND_SUCCESS)
            return true;
        *detail = QStringLiteral("UPnP-IGD renewal: %1 (%2)").arg(QString::fromLatin1(strupnperror(rc))).arg(rc);
        return false;
    }
    return false;
}

// Returns an empty text when nothing was held, and otherwise how the deletion went.
QString TRouterPortMapper::TRouterState::remove()
{
    if (!mapped())
        return {};
    QString detail;
    if (natPmpOpen) {
        natpmpresp_t response{};
        // A lifetime of 0 deletes the mapping of this private port; the external port is then 0.
        sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_TCP, mapping.internalPort, 0, 0);
        const int rc = natPmpAnswer(natpmp, response, Clock::now() + std::chrono::milliseconds(NatPmpWaitMs));
        detail = rc == 0 ? QStringLiteral("deleted") : QStringLiteral("NAT-PMP deletion: %1").arg(natPmpError(rc));
    } else if (upnpOpen) {
        const std::string ext = std::to_string(mapping.externalPort);
        const int rc = UPNP_DeletePortMapping(urls.controlURL, data.first.servicetype, ext.c_str(), "TCP", nullptr);
        detail = rc == UPNPCOMMAND_SUCCESS
                     ? QStringLiteral("deleted")
                     : QStringLiteral("UPnP-IGD deletion: %1 (%2)").arg(QString::fromLatin1(strupnperror(rc))).arg(rc);
    }
    // Forgotten even when the router did not confirm the deletion, so a second remove(), such as
    // the destructor's, does nothing and costs no further wait.
    mapping = TPortMapping{};
    closeNatPmp();
    closeUpnp();
    return detail;
}

TRouterPortMapper::TRouterPortMapper(QObject* parent, std::int32_t leaseS)
    : TPortMapper(parent), m_state(std::make_unique<TRouterState>())
{
    m_state->leaseAsked = leaseS;
    m_renewal.setSingleShot(true);
    connect(&m_renewal, &QTimer::timeout, this, &TRouterPortMapper::renew);
    // Started last, in the body and not in the initializer list, because the loop uses the mutex,
    // the queue and the state at once.
    m_worker = std::thread([this] { workerLoop(); });
}

// The order is needed: the deletion is queued before m_quit is set, and the join comes before the
// members that the worker uses are destroyed. Results still queued for this object are dropped by
// Qt.
TRouterPortMapper::~TRouterPortMapper()
{
    // A mapping still held is deleted before the worker ends, so that no port stays open.
    post([this] { m_state->remove(); });
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void TRouterPortMapper::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void TRouterPortMapper::workerLoop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            // An empty queue after the wait means that m_quit is set. Jobs still queued at that
            // point are run first, which is what lets the destructor's deletion happen.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run without the lock, so that post() does not block the caller while a job waits for the
        // router.
        job();
    }
}

void TRouterPortMapper::map(std::uint16_t internalPort)
{
    post([this, internalPort] {
        const TPortMapping mapping = m_state->map(internalPort);
        QMetaObject::invokeMethod(this, [this, mapping] { onMapped(mapping); }, Qt::QueuedConnection);
    });
}

void TRouterPortMapper::onMapped(const TPortMapping& mapping)
{
    // A lease of 7200 s is renewed after 3600 s, which leaves the other half as reserve. If
    // unmap() came while the mapping was being made, its deletion is already queued behind it and
    // the timer must stay off.
    if (mapping.outcome == TMappingOutcome::Mapped && mapping.leaseS > 0 && !m_stopped)
        m_renewal.start(std::chrono::seconds(mapping.leaseS / 2));
    emit finished(mapping);
}

void TRouterPortMapper::renew()
{
    if (m_stopped)
        return;
    post([this] {
        QString detail;
        if (m_state->refresh(&detail)) {
            // Copied while still on the worker, as the queued call runs on the other thread and
            // must not read m_state.
            const std::int32_t leaseS = m_state->mapping.leaseS;
            QMetaObject::invokeMethod(
                this,
                [this, leaseS] {
                    // Looked at again, because unmap() may have been called while the router was
                    // being asked. The timer fires once, so each successful renewal has to start
                    // the next.
                    if (leaseS > 0 && !m_stopped)
                        m_renewal.start(std::chrono::seconds(leaseS / 2));
                },
                Qt::QueuedConnection);
            return;
        }
        // The timer is not started again, so no further renewal follows a failed one.
        QMetaObject::invokeMethod(this, [this, detail] { emit lost(detail); }, Qt::QueuedConnection);
    });
}

void TRouterPortMapper::unmap()
{
    // Never cleared again: from here on this mapper starts no renewal, not even for a later map().
    m_stopped = true;
    m_renewal.stop();
    post([this] {
        const QString detail = m_state->remove();
        // With no mapping held there is nothing to report, and unmapped() is not emitted.
        if (!detail.isEmpty())
            QMetaObject::invokeMethod(this, [this, detail] { emit unmapped(detail); }, Qt::QueuedConnection);
    });
}

} // namespace krachberg

namespace krachberg {

// Blocks the caller until the jobs queued earlier and the deletion are done, and returns the
// detail directly instead of emitting unmapped(). It must not be called from a job, which would
// wait for itself.
QString TRouterPortMapper::unmapNow()
{
    m_stopped = true;
    m_renewal.stop();
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto done = std::make_shared<std::promise<QString>>();
    std::future<QString> detail = done->get_future();
    post([this, done] { done->set_value(m_state->remove()); });
    return detail.get();
}

} // namespace krachberg
