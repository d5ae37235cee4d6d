#pragma once

#include "tests/netfault/NetNamespace.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <memory>

namespace krachberg::netfault {

// How long a peer may be gone without a word before its other end must have noticed.
inline constexpr int VanishedPeerFoundMs = 40000;

// A network namespace of the test's own, entered, with lo up and nftables working in it; null
// with *why where the machine cannot give one.
std::unique_ptr<TNetNamespace> enterFilteredNamespace(QString* why);

// Tells a measured time in the test's output and in its XML report.
void reportDuration(const char* name, qint64 ms);

// The test runs inside its own network namespace (ns) and is skipped, saying why, where it
// cannot have one. ctest runs each test in a process of its own; run by hand, each test
// still gets a fresh namespace.
class NetFaultTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        m_ns = enterFilteredNamespace(&why);
        if (!m_ns)
            GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override { m_ns.reset(); }

    std::unique_ptr<TNetNamespace> m_ns;
};

} // namespace krachberg::netfault
