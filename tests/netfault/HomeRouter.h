#pragma once

#include "tests/netfault/NetNamespace.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace krachberg::netfault {

// A home network behind a router, and the internet outside it, each a namespace of the
// test's own:
//
//   home (HomeAddress) --lan-- router (RouterLanAddress | RouterOutsideAddress) --wan-- internet (FriendAddress)
//
// The router forwards and masquerades what leaves its outside link, as a home router does,
// and runs Debian's miniupnpd (NAT-PMP and UPnP-IGD) when asked to. With a second router in
// front (double NAT), the home router's outside link is in the provider's shared range and
// the second router holds the outside address.
//
// miniupnpd maps nothing when its outside address is private or of the documentation ranges,
// so the internet here has addresses that look public. They exist only inside these
// namespaces, which have no link to anything else: nothing sent to them leaves.
inline constexpr const char* HomeAddress = "192.168.77.2";
// A second machine of the home network, where a test asks for one.
inline constexpr const char* NeighbourAddress = "192.168.77.3";
inline constexpr const char* RouterLanAddress = "192.168.77.1";
inline constexpr const char* RouterOutsideAddress = "11.1.1.1";
inline constexpr const char* FriendAddress = "11.1.1.2";
// Double NAT: the home router's outside link, in the range providers share (100.64/10).
inline constexpr const char* SharedRouterAddress = "100.64.7.1";
inline constexpr const char* SharedGatewayAddress = "100.64.7.254";

class THomeNetwork {
public:
    enum class TFront { None, SecondRouter };

    // Links home (the namespace the test lives in, or one beside it) to a new router and a new
    // internet, and neighbour, where given, to the same home network (the router's bridge);
    // null with *why where that cannot be done.
    static std::unique_ptr<THomeNetwork> make(const TNetNamespace& home, TFront front, QString* why,
                                              const TNetNamespace* neighbour = nullptr);
    ~THomeNetwork();

    // Starts miniupnpd in the router with a configuration of the test's own, UPnP-IGD and
    // NAT-PMP (unless natPmp is false); false with *why where it is missing or does not come
    // up.
    bool startMappingService(QString* why, bool natPmp = true);
    // The router's port forwards that miniupnpd has made, as nft lists them.
    QString forwards() const;

    const TNetNamespace& router() const { return *m_router; }
    const TNetNamespace& internet() const { return *m_internet; }
    // miniupnpd's own output so far, for the message of a test that failed.
    QString serviceOutput();

private:
    THomeNetwork() = default;

    std::unique_ptr<TNetNamespace> m_router;
    std::unique_ptr<TNetNamespace> m_outer; // the second router, with TFront::SecondRouter
    std::unique_ptr<TNetNamespace> m_internet;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_service;
    QByteArray m_serviceOutput;
};

} // namespace krachberg::netfault
