// The host's handling of its connections' bytes and of time, on its session alone. The input
// is a script of events for one fresh session: connects, disconnects, time that passes, and
// reads of any bytes on any open connection, raw or behind the id the session gave that
// connection (so that the fuzzer reaches starts and shots without guessing ids). After every
// event the registry and the game must hold together, and every message the session sends
// must be one a player can read, to a connection that is open.
//
// Script, byte by byte: the first byte picks the game mode (bit 0), whether the session has
// already given nearly all ids (bit 1, so that ids wrap), whether the turn clock runs with one
// to four seconds (bits 2 and 3, 0 for off), whether a player whose connection ends keeps its
// gun for RejoinS seconds (bit 4) and the seed; then each event is one byte e and what it
// needs:
//   e % 8 == 0      a new connection; e / 8 odd: its peer acknowledges the welcome at once
//                   (otherwise it never does)
//   e % 8 == 1      e / 8 even: the open connection e / 16 (modulo their number) ends;
//                   e / 8 odd: (e / 16) * 1000 ms pass
//   e % 8 == 2..4   a read on connection e / 8: a length byte, then that many bytes
//   e % 8 == 5..7   the same, behind that connection's "III-" (when it has an id)

#include "fuzz/FuzzCheck.h"

#include "host/Session.h"
#include "model/Random.h"
#include "protocol/Convert.h"
#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"
#include "tests/host/SessionTestAccess.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace krachberg;

namespace {

// More connections than the session has room for, so that a full host is reached.
constexpr int MaxConnections = 14;
// A session that starts with this few ids left runs out of them within one input.
constexpr std::int32_t IdsLeftBeforeWrap = 3;
constexpr TSessionTime MsPerSecond = 1000;
// Short, so that one input sees a grace period end.
constexpr std::int32_t RejoinS = 2;

// The connections as the session's owner sees them.
struct TWire {
    // Open, in the order they came: accepted and neither closed by the session nor ended.
    QList<TConnectionId> open;
    TConnectionId lastId = 0;
    TSessionTime now = 0;
};

// What goes out must be a host message a player reads as the host meant it, to a connection
// that was open when the operation began (or that it opened).
void checkSent(const TSession& session, const TWire& wire, TConnectionId opened, const TSend& send)
{
    const QByteArrayView message = send.bytes;
    FUZZ_CHECK(wire.open.contains(send.connection) || send.connection == opened);
    const std::optional<THostCode> header = hostHeaderAt(message);
    FUZZ_CHECK(header.has_value());
    const THostCode code = *header;
    const QByteArrayView payload = message.sliced(HostHeaderLength);
    switch (code) {
    case THostCode::Welcome:
    case THostCode::WelcomeRunning: {
        // A welcome goes to a new connection, or, while a game runs, to a newcomer that takes
        // back the gun of a player who was gone.
        const std::int32_t id = session.clients().idOf(send.connection);
        // ... or the full host's welcome to one let in only to come back that did not.
        const bool turnedAway = send.connection != opened && id == -1;
        FUZZ_CHECK(send.connection == opened || turnedAway || (code == THostCode::Welcome && session.gameRunning()));
        FUZZ_CHECK(send.connection != opened || (code == THostCode::Welcome) == !session.gameRunning());
        const qsizetype comma = payload.indexOf(',');
        FUZZ_CHECK(comma > 0);
        const std::int32_t welcomeId = StrToInt(payload.first(comma));
        const std::int32_t slot = StrToInt(payload.sliced(comma + 1));
        FUZZ_CHECK(payload == welcomePayload(welcomeId, slot));
        if (welcomeId == -1) {
            // A full host registers nobody, and then it has no slot either.
            FUZZ_CHECK(id == -1);
            FUZZ_CHECK(slot == -1);
            return;
        }
        FUZZ_CHECK(welcomeId == id);
        FUZZ_CHECK(isSlotNumber(slot));
        // One let in without a slot is named a waiting player's.
        FUZZ_CHECK(session.clients().PlayerOf(id) == slot ||
                   (session.clients().PlayerOf(id) == -1 && std::any_of(session.clients().Items.begin() + 1,
                                                                       session.clients().Items.begin() + 1 + session.clients().Count,
                                                                       [&](const TClient& client) {
                                                                           return client.PlayerNo == slot && session.isAbsent(client.Id);
                                                                       })));
        return;
    }
    case THostCode::WaitForPlayers:
    case THostCode::InviteToStart:
    case THostCode::NextMove:
    case THostCode::NewLandscape:
    case THostCode::GameOver: {
        FUZZ_CHECK(message.size() == StateMessageLength);
        // A player reads the state back as it was written.
        TSpiel read;
        const std::string_view state(payload.data(), static_cast<std::size_t>(payload.size()));
        read.StateFromString(state);
        FUZZ_CHECK(read.StateToString() == state);
        return;
    }
    case THostCode::Chat: {
        // No chat line comes apart on the player's side, whatever the players wrote in it.
        THostMessageFramer framer;
        FUZZ_CHECK(framer.take(message) == QList<QByteArray>{message.toByteArray()});
        return;
    }
    }
    std::fprintf(stderr, "host sent code %d\n", static_cast<int>(code));
    FUZZ_CHECK(false);
}

// Carries out what the session returned, as its owner would.
void carryOut(const TSession& session, TWire& wire, TConnectionId opened, const TSessionOutput& output)
{
    for (const TSend& send : output.sends)
        checkSent(session, wire, opened, send);
    // Every message to all went to every registered client that has a connection (a player
    // gone for now has none).
    const TCLients& clients = session.clients();
    const bool anyConnected =
        std::any_of(clients.Items.begin() + 1, clients.Items.begin() + 1 + clients.Count,
                    [](const TClient& client) { return client.Socket != 0 && isSlotNumber(client.PlayerNo); });
    for (const QByteArray& message : output.toAll)
        FUZZ_CHECK(std::any_of(output.sends.begin(), output.sends.end(),
                               [&](const TSend& send) { return send.bytes == message; }) ||
                   !anyConnected);
    if (opened != 0)
        wire.open.append(opened);
    for (const TConnectionId closed : output.closes) {
        FUZZ_CHECK(wire.open.contains(closed));
        wire.open.removeOne(closed);
    }
    FUZZ_CHECK(output.nextWakeMs == session.nextWake());
    // The session never asks for a time that has passed already.
    FUZZ_CHECK(!output.nextWakeMs || *output.nextWakeMs > wire.now);
}

void checkInvariants(const TSession& session, const TWire& wire)
{
    const TCLients& clients = session.clients();
    const TSpiel& spiel = session.spiel();
    FUZZ_CHECK(clients.Count >= 0 && clients.Count <= ClientCapacity + ReturnCapacity);
    std::int32_t returners = 0;
    QSet<std::int32_t> ids;
    QSet<std::int32_t> takenSlots;
    QSet<TConnectionId> sockets;
    for (std::int32_t k = 1; k <= clients.Count; ++k) {
        const TClient& client = clients.Items[k];
        FUZZ_CHECK(client.Id >= 1 && client.Id <= MaxClientId);
        FUZZ_CHECK(!ids.contains(client.Id));
        ids.insert(client.Id);
        // Without a slot only while a game runs, to come back; it holds a connection.
        if (!isSlotNumber(client.PlayerNo)) {
            FUZZ_CHECK(client.PlayerNo == -1 && session.gameRunning() && client.Socket != 0);
            ++returners;
            FUZZ_CHECK(wire.open.contains(client.Socket));
            sockets.insert(client.Socket);
            continue;
        }
        FUZZ_CHECK(!takenSlots.contains(client.PlayerNo));
        takenSlots.insert(client.PlayerNo);
        // A player gone for now has no connection, and nobody else is without one.
        FUZZ_CHECK(wire.open.contains(client.Socket) || (client.Socket == 0 && session.isAbsent(client.Id)));
        sockets.insert(client.Socket);
    }
    for (std::int32_t n = 1; n <= SlotCount; ++n)
        FUZZ_CHECK(spiel.Players[n].Active == takenSlots.contains(n));
    FUZZ_CHECK(returners <= ReturnCapacity);
    // An open connection the registry does not hold would be one nobody answers.
    for (const TConnectionId open : wire.open)
        FUZZ_CHECK(sockets.contains(open));
    FUZZ_CHECK(spiel.StateToString().size() == StateStringLength);
    FUZZ_CHECK(spiel.GameMode == TGameMode::TakeTurns || spiel.GameMode == TGameMode::FireTogether);
    FUZZ_CHECK(spiel.Turn >= 0 && spiel.Turn <= SlotCount);
    FUZZ_CHECK(spiel.Wind >= -50 && spiel.Wind <= 50);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t at = 0;
    const std::uint8_t setup = data[at++];
    TSession session{TRandom(setup >> 5)};
    TWire wire;
    TSessionTestAccess::spiel(session).GameMode = (setup & 1) != 0 ? TGameMode::FireTogether : TGameMode::TakeTurns;
    if (setup & 2)
        TSessionTestAccess::clients(session).LastId = MaxClientId - IdsLeftBeforeWrap;
    TSessionTestAccess::spiel(session).NewLandscape(TSessionTestAccess::random(session));
    carryOut(session, wire, 0, session.setTurnTime((setup >> 2) & 3, wire.now));
    carryOut(session, wire, 0, session.setRejoinTime((setup & 16) != 0 ? RejoinS : 0, wire.now));
    carryOut(session, wire, 0, session.hostingStarted(0, wire.now));

    while (at < size) {
        const std::uint8_t event = data[at++];
        const int kind = event % 8;
        if (kind == 0) {
            if (wire.lastId < MaxConnections) {
                const TConnectionId connection = ++wire.lastId;
                // From this machine, or from one of two strangers' addresses.
                static const QString peers[] = {QString(), QStringLiteral("127.0.0.1"), QStringLiteral("203.0.113.1"),
                                                QStringLiteral("203.0.113.2")};
                const TSessionOutput output = session.connectionOpened(connection, QStringLiteral("10.0.0.1"),
                                                                       peers[(event / 16) % 4], wire.now);
                carryOut(session, wire, connection, output);
                if ((event / 8) % 2 == 1 && wire.open.contains(connection)) {
                    FUZZ_CHECK(output.watchAcknowledged == std::vector<TConnectionId>{connection});
                    carryOut(session, wire, 0, session.welcomeAcknowledged(connection, wire.now));
                }
            }
        } else if (kind == 1 && (event / 8) % 2 == 1) {
            wire.now += (event / 16) * MsPerSecond;
            carryOut(session, wire, 0, session.timePassed(wire.now));
        } else if (wire.open.isEmpty()) {
            // Nothing to end or read on; a read's bytes are still used up below.
            if (kind >= 2 && at < size)
                at += 1 + std::min<std::size_t>(data[at], size - at - 1);
        } else if (kind == 1) {
            const TConnectionId connection = wire.open[(event / 16) % wire.open.size()];
            wire.open.removeOne(connection);
            carryOut(session, wire, 0, session.connectionClosed(connection, wire.now));
        } else {
            const TConnectionId connection = wire.open[(event / 8) % wire.open.size()];
            if (at >= size)
                break;
            const std::size_t wanted = data[at++];
            const std::size_t length = std::min<std::size_t>(wanted, size - at);
            QByteArray read;
            const std::int32_t id = session.clients().idOf(connection);
            if (kind >= 5 && id > 0)
                read = playerPrefix(id);
            read.append(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length));
            at += length;
            // Now and then the read stopped at the adapter's read size.
            carryOut(session, wire, 0, session.bytesRead(connection, read, wire.now, kind == 7));
        }
        checkInvariants(session, wire);
    }
    return 0;
}
