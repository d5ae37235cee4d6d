#include "toolkit/KeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace krachberg {

namespace {

bool setOption(int descriptor, int level, int name, int value)
{
    return ::setsockopt(descriptor, level, name, &value, sizeof value) == 0;
}

} // namespace

bool enableKeepAlive(qintptr descriptor)
{
    if (descriptor < 0)
        return false;
    const int fd = static_cast<int>(descriptor);
    // With keep-alive on, Linux ends a silent connection once its last acknowledgement is
    // older than the user time-out and a probe went unanswered; the probe count only counts
    // where no user time-out is set.
#ifdef TCP_THIN_LINEAR_TIMEOUTS
    setOption(fd, IPPROTO_TCP, TCP_THIN_LINEAR_TIMEOUTS, 1);
#endif
    return setOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1) && setOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, KeepAliveIdleS) &&
           setOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, KeepAliveIntervalS) &&
           setOption(fd, IPPROTO_TCP, TCP_KEEPCNT, KeepAliveProbes) &&
           setOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, UserTimeoutMs);
}

} // namespace krachberg
