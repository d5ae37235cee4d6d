#pragma once

#include "host/Host.h"

namespace krachberg {

// The host's session and socket, for the adapter's tests alone: to see every byte the host
// reads. Only the host's tests include this.
struct THostTestAccess {
    static TSession& session(THost& host) { return host.m_session; }
    static TServerSocket& socket(THost& host) { return host.m_ss; }
    static TSessionTime now(const THost& host) { return host.now(); }
};

} // namespace krachberg
