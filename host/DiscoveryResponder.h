#pragma once

#include "protocol/AnswerLimiter.h"
#include "protocol/Discovery.h"
#include "toolkit/DiscoverySocket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace krachberg {

class THost;

// What a host tells of its game in a discovery answer, read through its const accessors;
// the responder adds its id.
// watchPort: the spectators' port, 0 where the host streams to none.
TGameAnnouncement announcementOf(const THost& host, const QString& name, std::uint16_t watchPort = 0);

// A host's answers to the discovery queries of the LAN (protocol/Discovery.h). It stands
// beside the host and reads its state through a status function at each query; the lobby
// and the dedicated host own one each while they host. It answers each sender (address and
// port) a few times a second at most and all of them together a bounded number of times
// (TAnswerLimiter), always to the port that asked, and never with more bytes than the query
// had.
class TDiscoveryResponder {
public:
    using TStatus = std::function<TGameAnnouncement()>;

    explicit TDiscoveryResponder(TStatus status);

    // Listens for queries on port (the discovery port; 0 for one of the system's choice) at
    // address (QHostAddress::Any: IPv4 and IPv6). False with the system's reason in *why.
    bool start(const QHostAddress& address, quint16 port, QString* why = nullptr);
    void stop() { m_socket.close(); }
    bool isListening() const { return m_socket.isBound(); }
    quint16 port() const { return m_socket.port(); }

    // The answer to a datagram from sender (its address's and port's bytes) at nowMs, if any; counts
    // towards the sender's limit only a query that would be answered.
    std::optional<QByteArray> answer(QByteArrayView datagram, const QByteArray& sender, std::int64_t nowMs);

    // The random number that this host's answers carry as its id.
    std::uint32_t hostId() const { return m_hostId; }

private:
    TStatus m_status;
    TAnswerLimiter m_limiter;
    TDiscoverySocket m_socket;
    QElapsedTimer m_clock;
    std::uint32_t m_hostId;
};

} // namespace krachberg
