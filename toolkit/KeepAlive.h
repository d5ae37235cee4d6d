#pragma once

#include <QtGlobal>

namespace krachberg {

// Turns on TCP keepalive for a connected socket, tuned so that a peer that vanished without a
// word (power cut, sleep, cable gone) is found within 30 seconds: the first probe after 10 idle
// seconds, then one every 5 seconds, and the connection breaks after 3 unanswered ones. Data
// that the peer has not acknowledged for 25 seconds breaks it as well. Options the system does
// not know are left alone.
void enableKeepAlive(qintptr socketDescriptor);

} // namespace krachberg
