#pragma once

#include "tests/support/Program.h"

#include <QStringList>

// build/krachberg --server as a process of its own, its stdout taken line by line. With a
// descriptor limit, the process may hold no descriptor from that number on (RLIMIT_NOFILE).
class THostProcess : public krachberg::test::TProgram {
public:
    explicit THostProcess(const QStringList& options, int descriptorLimit = 0);

    // The port it listens on; 0 when it did not listen in time.
    quint16 port() { return listeningPort(); }
};
