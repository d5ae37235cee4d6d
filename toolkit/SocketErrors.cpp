/*
 * Turns Qt's socket errors into the texts of the message boxes. An error value first becomes a
 * WinSock number through a fixed table, and that number then goes into one of two sentences: one
 * for a failure a connection reports by itself, one for a call that failed. Nothing here keeps
 * state, so the functions may be called in any order.
 */
#include "toolkit/SocketErrors.h"

namespace krachberg {

namespace {

// These numbers appear in the texts as they are, so they must stay WinSock's and not become the
// system's errno values.
constexpr int WsaEAccess = 10013;
constexpr int WsaEInvalid = 10022;
constexpr int WsaEWouldBlock = 10035;
constexpr int WsaEMessageSize = 10040;
constexpr int WsaEOperationNotSupported = 10045;
constexpr int WsaEAddressInUse = 10048;
constexpr int WsaEAddressNotAvailable = 10049;
constexpr int WsaENetworkUnreachable = 10051;
constexpr int WsaENoBuffers = 10055;
constexpr int WsaETimedOut = 10060;
constexpr int WsaEConnectionRefused = 10061;
constexpr int WsaEConnectionReset = 10054;
constexpr int WsaHostNotFound = 11001;

} // namespace

int socketErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return WsaEConnectionRefused;
    // TServerSocket::connectionError drops the plain remote close and the plain time-out before it
    // asks for a number.
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return WsaEConnectionReset;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return WsaHostNotFound;
    case QAbstractSocket::SocketAccessError:
        return WsaEAccess;
    case QAbstractSocket::SocketResourceError:
        return WsaENoBuffers;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return WsaETimedOut;
    case QAbstractSocket::DatagramTooLargeError:
        return WsaEMessageSize;
    case QAbstractSocket::NetworkError:
        return WsaENetworkUnreachable;
    case QAbstractSocket::AddressInUseError:
        return WsaEAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return WsaEAddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return WsaEOperationNotSupported;
    case QAbstractSocket::UnfinishedSocketOperationError:
    case QAbstractSocket::TemporaryError:
        return WsaEWouldBlock;
    // Errors without a close WinSock counterpart share the number for an invalid argument.
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::OperationError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::UnknownSocketError:
        return WsaEInvalid;
    }
    // Without a default label the compiler can warn about an unlisted enumerator; this return
    // catches values outside the enumeration.
    return WsaEInvalid;
}

QString asynchronousSocketErrorText(int number)
{
    return QStringLiteral("Asynchronous socket error %1").arg(number);
}

QString windowsSocketErrorText(const QString& reason, int number, QLatin1StringView call)
{
    // A listen refused with SocketAccessError gives "Windows socket error: <reason> (10013), on
    // API 'bind'".
    return QStringLiteral("Windows socket error: %1 (%2), on API '%3'").arg(reason).arg(number).arg(call);
}

} // namespace krachberg
