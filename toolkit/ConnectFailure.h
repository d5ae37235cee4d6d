#pragma once

namespace krachberg {

// Why a connection could not be made.
enum class TConnectFailure {
    NoAddress,    // nothing to connect to
    BadAddress,   // the text is no address, name or port that can be read
    NameNotFound, // the name has no address
    Refused,      // nobody listens there
    NoRoute,      // the network or the machine cannot be reached
    NoAnswer,     // nothing came back within ConnectTimeoutMs
    Other,
};

} // namespace krachberg
