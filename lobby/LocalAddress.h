#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

class QLineEdit;

namespace krachberg {

// The address that the lobby offers for joining: the last IPv4 address that the resolver gives
// for this machine's name. Many Linux machines map their own name to a loopback address only;
// other players could not reach that, so the first IPv4 interface address that is not loopback
// takes its place. With no such interface, or when the resolver gives no IPv4 address at all,
// the resolver's answer stands (empty in the latter case).
QString chooseLocalIP(const QList<QHostAddress>& resolved, const QList<QHostAddress>& interfaces);

// The first IPv4 interface address that is not loopback, or empty: the address known without
// asking the resolver.
QString firstInterfaceIP(const QList<QHostAddress>& interfaces);

// This machine's dotted IPv4 address, or empty.
QString GetLocalIP();

// The host name of a dotted IPv4 address by reverse lookup, or empty when the address has no
// name or the text is no dotted IPv4 address (a text is never looked up as a name).
QString HostNameOf(const QString& ip);

// Fills the lobby's address and nick-name fields without blocking the window: at once with the
// first interface address and this machine's name (QHostInfo::localHostName), then, as the
// resolver's answers arrive, with GetLocalIP's address and with HostNameOf that address where it
// has a name. Each is looked up once. An answer replaces only what the lookup itself put into
// the field: a text typed or set in the meantime stays. Answers that arrive after a field is
// gone are dropped. done, when given, runs once the last answer has been taken.
void fillLocalAddress(QLineEdit* address, QLineEdit* nickName, std::function<void()> done = {});

} // namespace krachberg
