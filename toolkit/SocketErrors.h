#pragma once

#include <QAbstractSocket>
#include <QLatin1StringView>
#include <QString>

namespace krachberg {

// The number a socket error is shown with: the WinSock number of the same failure (10061 for
// a refused connection, 10048 for a port in use), which is what players of the game know these
// errors by, on the host and on the players' side alike.
int socketErrorNumber(QAbstractSocket::SocketError error);

// The message box's text for a failure that a socket reports on its own:
// "Asynchronous socket error <number>".
QString asynchronousSocketErrorText(int number);

// The message box's text for a socket call that fails:
// "Windows socket error: <reason> (<number>), on API '<call>'".
QString windowsSocketErrorText(const QString& reason, int number, QLatin1StringView call);

} // namespace krachberg
