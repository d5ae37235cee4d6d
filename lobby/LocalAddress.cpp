#include "lobby/LocalAddress.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QLineEdit>
#include <QNetworkInterface>

namespace krachberg {

namespace {

bool isIPv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

// The name that a reverse lookup of address found, or empty: without a name the resolver gives
// back the address itself.
QString reverseName(const QHostInfo& info, const QHostAddress& address)
{
    if (info.error() != QHostInfo::NoError || info.hostName() == address.toString())
        return {};
    return info.hostName();
}

} // namespace

QString chooseLocalIP(const QList<QHostAddress>& resolved, const QList<QHostAddress>& interfaces)
{
    QString result;
    bool onlyLoopback = true;
    for (const QHostAddress& address : resolved) {
        if (!isIPv4(address))
            continue;
        result = address.toString();
        onlyLoopback = onlyLoopback && address.isLoopback();
    }
    if (result.isEmpty() || !onlyLoopback)
        return result;
    const QString other = firstInterfaceIP(interfaces);
    return other.isEmpty() ? result : other;
}

QString firstInterfaceIP(const QList<QHostAddress>& interfaces)
{
    for (const QHostAddress& address : interfaces) {
        if (isIPv4(address) && !address.isLoopback())
            return address.toString();
    }
    return {};
}

QString GetLocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    return chooseLocalIP(info.addresses(), QNetworkInterface::allAddresses());
}

QString HostNameOf(const QString& ip)
{
    const QHostAddress address(ip);
    if (!isIPv4(address))
        return {};
    // A literal address makes the resolver look up its name; without one it gives back the
    // address itself.
    return reverseName(QHostInfo::fromName(address.toString()), address);
}

namespace {

// A lookup still under way when its edit goes is called off; its answer would otherwise be
// left behind, undelivered, when the program ends.
void abortWith(QObject* context, int lookupId)
{
    QObject::connect(context, &QObject::destroyed, [lookupId] { QHostInfo::abortHostLookup(lookupId); });
}

} // namespace

void fillLocalAddress(QLineEdit* address, QLineEdit* nickName, std::function<void()> done)
{
    const QList<QHostAddress> interfaces = QNetworkInterface::allAddresses();
    const QString firstIP = firstInterfaceIP(interfaces);
    const QString localName = QHostInfo::localHostName();
    address->setText(firstIP);
    nickName->setText(localName);
    // The answers come as events of the event loop; each edit is the context of its lookup.
    const int forwardLookup = QHostInfo::lookupHost(localName, address, [=](const QHostInfo& forward) {
        const QString ip = chooseLocalIP(forward.addresses(), interfaces);
        if (address->text() == firstIP)
            address->setText(ip);
        const QHostAddress chosen(ip);
        if (!isIPv4(chosen)) {
            if (done)
                done();
            return;
        }
        // A literal address makes the resolver look up its name.
        const int reverseLookup = QHostInfo::lookupHost(chosen.toString(), nickName, [=](const QHostInfo& reverse) {
            const QString name = reverseName(reverse, chosen);
            if (!name.isEmpty() && nickName->text() == localName)
                nickName->setText(name);
            if (done)
                done();
        });
        abortWith(nickName, reverseLookup);
    });
    abortWith(address, forwardLookup);
}

} // namespace krachberg
