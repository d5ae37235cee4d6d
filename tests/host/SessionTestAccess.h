#pragma once

#include "host/Session.h"

namespace krachberg {

// The session's own state, for the host's tests alone: to set up a case the game would reach
// only by chance (a damage, no wind, a game mode after the start, a registry near its id
// limit). Only the host's tests and its fuzz target include this.
struct TSessionTestAccess {
    static TSpiel& spiel(TSession& session) { return session.m_spiel; }
    static TCLients& clients(TSession& session) { return session.m_clients; }
    static TRandom& random(TSession& session) { return session.m_random; }
};

} // namespace krachberg
