#include "toolkit/KeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace krachberg {

namespace {

constexpr int KeepAliveIdleSeconds = 10;
constexpr int KeepAliveIntervalSeconds = 5;
constexpr int KeepAliveProbes = 3;
constexpr unsigned int UnacknowledgedTimeoutMs = 25000;

template <typename T>
void setOption(qintptr socketDescriptor, int level, int name, T value)
{
    // A failure leaves the connection as it was: it still works, only without the watch.
    (void)::setsockopt(static_cast<int>(socketDescriptor), level, name, &value, sizeof value);
}

} // namespace

void enableKeepAlive(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return;
    setOption(socketDescriptor, SOL_SOCKET, SO_KEEPALIVE, 1);
#ifdef TCP_KEEPIDLE
    setOption(socketDescriptor, IPPROTO_TCP, TCP_KEEPIDLE, KeepAliveIdleSeconds);
#endif
#ifdef TCP_KEEPINTVL
    setOption(socketDescriptor, IPPROTO_TCP, TCP_KEEPINTVL, KeepAliveIntervalSeconds);
#endif
#ifdef TCP_KEEPCNT
    setOption(socketDescriptor, IPPROTO_TCP, TCP_KEEPCNT, KeepAliveProbes);
#endif
#ifdef TCP_USER_TIMEOUT
    setOption(socketDescriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, UnacknowledgedTimeoutMs);
#endif
}

} // namespace krachberg
