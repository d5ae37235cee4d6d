#include "toolkit/SendQueue.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace krachberg {

qint64 unacknowledgedBytes(qintptr descriptor)
{
    if (descriptor < 0)
        return -1;
    // For TCP, SIOCOUTQ counts from the first byte not acknowledged to the last one written.
    int queued = 0;
    if (::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

} // namespace krachberg
