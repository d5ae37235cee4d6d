#pragma once

#include <QAbstractSocket>

namespace krachberg {

// The number a socket error is shown with: the WinSock number of the same failure (10061 for
// a refused connection, 10048 for a port in use), which is what players of the game know these
// errors by, on the host and on the players' side alike.
int SocketErrorNumber(QAbstractSocket::SocketError error);

} // namespace krachberg
