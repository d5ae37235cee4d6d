#pragma once

#include <QHostAddress>
#include <QHostInfo>
#include <QString>

#include <iostream>

namespace krachberg::test {

// True when this machine's resolver knows the name "localhost" as 127.0.0.1. A minimal system
// without /etc/hosts (a fresh chroot, some containers) does not, and a test of joining by name
// then tells so and keeps to its addresses: the lookup is the system's, not the game's.
inline bool localhostResolves()
{
    static const bool resolves = [] {
        const QHostInfo info = QHostInfo::fromName(QStringLiteral("localhost"));
        const bool found = info.addresses().contains(QHostAddress(QHostAddress::LocalHost));
        if (!found)
            std::cerr << "note: this machine cannot look up the name localhost (no /etc/hosts entry?); "
                         "the cases that join by that name are left out\n";
        return found;
    }();
    return resolves;
}

// Whether a case that names the host by text may run here: every address, and names only
// where localhost resolves.
inline bool mayJoinBy(const QString& text)
{
    return !text.trimmed().startsWith(QStringLiteral("localhost")) || localhostResolves();
}

} // namespace krachberg::test
