#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace krachberg {

// The address that the lobby offers for joining: the last IPv4 address that the resolver gives
// for this machine's name. Many Linux machines map their own name to a loopback address only;
// other players could not reach that, so the first IPv4 interface address that is not loopback
// takes its place. With no such interface, or when the resolver gives no IPv4 address at all,
// the resolver's answer stands (empty in the latter case).
QString ChooseLocalIP(const QList<QHostAddress>& resolved, const QList<QHostAddress>& interfaces);

// This machine's dotted IPv4 address, or empty.
QString GetLocalIP();

// The host name of a dotted IPv4 address by reverse lookup, or empty when the address has no
// name or the text is no dotted IPv4 address (a text is never looked up as a name).
QString HostNameOf(const QString& ip);

} // namespace krachberg
