#pragma once

#include "host/Host.h"

namespace krachberg {

// The host's own state, for the host's tests alone: to set up a case the game would reach
// only by chance (a damage, no wind, a game mode after the start, a registry near its id
// limit) and to see every byte the host reads. Only the host's tests and its fuzz target include
// this.
struct THostTestAccess {
    static TSpiel& spiel(THost& host) { return host.m_spiel; }
    static TCLients& clients(THost& host) { return host.m_clients; }
    static TServerSocket& socket(THost& host) { return host.m_ss; }
};

} // namespace krachberg
