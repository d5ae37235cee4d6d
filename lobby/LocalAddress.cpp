#include "lobby/LocalAddress.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QNetworkInterface>

namespace krachberg {

namespace {

bool IsIPv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

QString ChooseLocalIP(const QList<QHostAddress>& resolved, const QList<QHostAddress>& interfaces)
{
    QString result;
    bool onlyLoopback = true;
    for (const QHostAddress& address : resolved) {
        if (!IsIPv4(address))
            continue;
        result = address.toString();
        onlyLoopback = onlyLoopback && address.isLoopback();
    }
    if (result.isEmpty() || !onlyLoopback)
        return result;
    for (const QHostAddress& address : interfaces) {
        if (IsIPv4(address) && !address.isLoopback())
            return address.toString();
    }
    return result;
}

QString GetLocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    return ChooseLocalIP(info.addresses(), QNetworkInterface::allAddresses());
}

QString HostNameOf(const QString& ip)
{
    const QHostAddress address(ip);
    if (!IsIPv4(address))
        return {};
    // A literal address makes the resolver look up its name; without one it gives back the
    // address itself.
    const QHostInfo info = QHostInfo::fromName(address.toString());
    if (info.error() != QHostInfo::NoError || info.hostName() == address.toString())
        return {};
    return info.hostName();
}

} // namespace krachberg
