#pragma once

#include "host/Announcements.h"
#include "protocol/Messages.h"
#include "protocol/RejoinToken.h"
#include "protocol/Wire.h"

#include <QByteArray>
#include <QByteArrayView>

// The chat line that the host relays from itself, as it goes over the wire.
inline QByteArray hostLine(const QByteArray& text)
{
    return "050:Krachberg: " + text;
}

// True for the host's chat line that a player joined, left or was knocked out. The tests of
// other rules set these lines aside, so that what they compare byte for byte stays the game's
// own messages.
inline bool isComingAndGoing(QByteArrayView message)
{
    const QByteArray start = krachberg::hostMessage(krachberg::THostCode::Chat, QByteArray(krachberg::HostNick) + ": ");
    if (!message.startsWith(start))
        return false;
    for (const QString& end : {krachberg::joinNotice({}), krachberg::leaveNotice({}), krachberg::knockOutNotice({})})
        if (message.endsWith(krachberg::toWire(end)))
            return true;
    return false;
}

// The token of the host's line that gives a player its rejoin token; none for any other
// message. The tests set it aside like the lines above.
inline std::optional<std::uint64_t> rejoinTokenLineOf(QByteArrayView message)
{
    const QByteArray start = krachberg::hostMessage(krachberg::THostCode::Chat);
    if (!message.startsWith(start))
        return std::nullopt;
    return krachberg::rejoinTokenOf(message.sliced(start.size()));
}
