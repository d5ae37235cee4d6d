#pragma once

#include "protocol/RecordingStream.h"
#include "toolkit/ClientSocket.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace krachberg {

// A spectator's connection to a host's spectators' port (host/Spectators.h): it connects,
// sends nothing, and reads the stream as a recording (protocol/RecordingStream.h), handing on
// each message as it comes. It tells once how it ended: the connection could not be made
// (the join's own text, "Keine Verbindung zu 192.168.1.20:81: abgelehnt."), or the stream
// ended, by the host or as damage.
class TWatchConnection {
public:
    // target: where the spectators' port is, "host:port" as toolkit/HostAndPort.h reads it.
    explicit TWatchConnection(const QString& target);
    TWatchConnection(const TWatchConnection&) = delete;
    TWatchConnection& operator=(const TWatchConnection&) = delete;

    void open();
    void close();

    QString target() const { return m_socket.target(); }
    bool isConnected() const { return m_socket.isConnected(); }

    // Messages as they came, in order.
    std::function<void(std::vector<TRecordedMessage>)> onMessages;
    // The connection could not be made: the status line's text.
    std::function<void(const QString& text)> onFailed;
    // The stream ended after it was made; damage names what was wrong, empty when the host
    // closed it.
    std::function<void(const QString& damage)> onEnded;

private:
    void read(const QByteArray& bytes);
    void end(const QString& damage);

    TClientSocket m_socket;
    TRecordingStream m_stream;
    bool m_ended = false;
};

} // namespace krachberg
