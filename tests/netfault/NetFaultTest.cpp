/*
 * Gives a test a network namespace in which packet filtering is known to work, and reports
 * measured times. The filter is tried out before the namespace is handed over, so a machine that
 * lacks it is found during set-up.
 */
#include "tests/netfault/NetFaultTest.h"

#include <cstdio>

namespace krachberg::netfault {

std::unique_ptr<TNetNamespace> enterFilteredNamespace(QString* why)
{
    if (toolPath(QStringLiteral("nft")).isEmpty()) {
        *why = QStringLiteral("nft is not installed (tools/setup installs nftables)");
        return nullptr;
    }
    std::unique_ptr<TNetNamespace> ns = TNetNamespace::enter(why);
    if (!ns)
        return nullptr;
    QString said;
    // An installed nft may still be refused by the kernel, so a throwaway table is really loaded.
    // On failure ns is destroyed, which tries to step back out.
    if (!ns->nft(QStringLiteral("add table inet probe\ndelete table inet probe\n"), &said)) {
        *why = QStringLiteral("nftables does not work in a network namespace here: ") + said;
        return nullptr;
    }
    return ns;
}

void reportDuration(const char* name, qint64 ms)
{
    testing::Test::RecordProperty(name, static_cast<int>(ms));
    std::printf("%s: %lld\n", name, static_cast<long long>(ms));
    std::fflush(stdout);
}

} // namespace krachberg::netfault
