// The host's handling of its connections' bytes. The input is a script of connection events
// for one fresh host: connects, disconnects, and reads of any bytes on any open connection,
// raw or behind the id the host gave that connection (so that the fuzzer reaches starts and
// shots without guessing ids). After every event the registry and the game must hold
// together, and every message the host sends must be one a player can read.
//
// Script, byte by byte: the first byte picks the game mode (bit 0), whether the host has
// already given nearly all ids (bit 1, so that ids wrap) and the seed; then each event is one
// byte e and what it needs:
//   e % 8 == 0      a new connection
//   e % 8 == 1      the open connection e / 8 (modulo their number) ends
//   e % 8 == 2..4   a read on connection e / 8: a length byte, then that many bytes
//   e % 8 == 5..7   the same, behind that connection's "III-" (when it has an id)

#include "fuzz/FakeWire.h"
#include "fuzz/FuzzCheck.h"

#include "host/Host.h"
#include "model/Random.h"
#include "protocol/Convert.h"
#include "protocol/Messages.h"
#include "tests/host/HostTestAccess.h"
#include "toolkit/ErrorReport.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace krachberg;

namespace {

// More connections than the host has room for, so that a full host is reached.
constexpr int MaxConnections = 14;
// A host that starts with this few ids left runs out of them within one input.
constexpr std::int32_t IdsLeftBeforeWrap = 3;

struct TRun {
    THost* host = nullptr;
};

TRun& run()
{
    static TRun run;
    return run;
}

bool isDigits(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (c < '0' || c > '9')
            return false;
    return !bytes.isEmpty();
}

// What goes out must be a host message a player reads as the host meant it.
void checkSent(TConnectionId connection, QByteArrayView message)
{
    THost& host = *run().host;
    FUZZ_CHECK(message.size() >= 4);
    FUZZ_CHECK(isDigits(message.first(3)));
    FUZZ_CHECK(message[3] == ':');
    const std::int32_t code = StrToInt(message.first(3));
    const QByteArrayView payload = message.sliced(4);
    const std::int32_t id = THostTestAccess::clients(host).idOf(THostTestAccess::socket(host).connection(connection));
    switch (code) {
    case HostCode::Welcome:
    case HostCode::WelcomeRunning: {
        FUZZ_CHECK((code == HostCode::Welcome) == !host.gameRunning());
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
        FUZZ_CHECK(slot >= 1 && slot <= SlotCount);
        FUZZ_CHECK(THostTestAccess::clients(host).PlayerOf(id) == slot);
        return;
    }
    case HostCode::WaitForPlayers:
    case HostCode::InviteToStart:
    case HostCode::NextMove:
    case HostCode::GameOver: {
        FUZZ_CHECK(id > 0);
        FUZZ_CHECK(message.size() == StateMessageLength);
        const std::string state = THostTestAccess::spiel(host).StateToString();
        FUZZ_CHECK(payload == QByteArrayView(state.data(), static_cast<qsizetype>(state.size())));
        return;
    }
    case HostCode::Chat:
        FUZZ_CHECK(id > 0);
        return;
    }
    std::fprintf(stderr, "host sent code %d\n", code);
    FUZZ_CHECK(false);
}

void checkInvariants(THost& host)
{
    const TCLients& clients = host.clients();
    const TSpiel& spiel = host.spiel();
    FUZZ_CHECK(clients.Count >= 0 && clients.Count <= ClientCapacity);
    QSet<std::int32_t> ids;
    QSet<std::int32_t> takenSlots;
    QSet<TConnectionId> sockets;
    for (std::int32_t k = 1; k <= clients.Count; ++k) {
        const TClient& client = clients.Items[k];
        FUZZ_CHECK(client.Id >= 1 && client.Id <= MaxClientId);
        FUZZ_CHECK(!ids.contains(client.Id));
        ids.insert(client.Id);
        FUZZ_CHECK(client.PlayerNo >= 1 && client.PlayerNo <= SlotCount);
        FUZZ_CHECK(!takenSlots.contains(client.PlayerNo));
        takenSlots.insert(client.PlayerNo);
        FUZZ_CHECK(client.Socket.isOpen());
        sockets.insert(client.Socket.id());
    }
    for (std::int32_t n = 1; n <= SlotCount; ++n)
        FUZZ_CHECK(spiel.Players[n].Active == takenSlots.contains(n));
    // An open connection the registry does not hold would be one nobody answers.
    for (const TConnectionId open : fuzz::openConnections(THostTestAccess::socket(host)))
        FUZZ_CHECK(sockets.contains(open));
    FUZZ_CHECK(spiel.StateToString().size() == StateStringLength);
    FUZZ_CHECK(spiel.GameMode == TGameMode::TakeTurns || spiel.GameMode == TGameMode::FireTogether);
    FUZZ_CHECK(spiel.Turn >= 0 && spiel.Turn <= SlotCount);
    FUZZ_CHECK(spiel.Wind >= -50 && spiel.Wind <= 50);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setErrorSink([](const QString&) {});
    fuzz::setSendSink(checkSent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t at = 0;
    const std::uint8_t setup = data[at++];
    seedRandom(setup >> 2);

    THost host;
    run().host = &host;
    THostTestAccess::spiel(host).GameMode = setup & 1 ? TGameMode::FireTogether : TGameMode::TakeTurns;
    if (setup & 2)
        THostTestAccess::clients(host).LastId = MaxClientId - IdsLeftBeforeWrap;
    THostTestAccess::spiel(host).NewLandscape();

    QList<TConnectionId> made;
    TConnectionId lastId = 0;
    while (at < size) {
        const std::uint8_t event = data[at++];
        const QList<TConnectionId> open = fuzz::openConnections(THostTestAccess::socket(host));
        const int kind = event % 8;
        if (kind == 0) {
            if (made.size() < MaxConnections) {
                const TServerConnection connection = THostTestAccess::socket(host).connection(++lastId);
                made.append(lastId);
                host.ssClientConnect(connection);
            }
        } else if (open.isEmpty()) {
            // Nothing to end or read on; a read's bytes are still used up below.
            if (kind >= 2 && at < size)
                at += 1 + std::min<std::size_t>(data[at], size - at - 1);
        } else {
            const TServerConnection connection = THostTestAccess::socket(host).connection(open[(event / 8) % open.size()]);
            if (kind == 1) {
                host.ssClientDisconnect(connection);
            } else {
                if (at >= size)
                    break;
                const std::size_t wanted = data[at++];
                const std::size_t length = std::min<std::size_t>(wanted, size - at);
                QByteArray read;
                const std::int32_t id = THostTestAccess::clients(host).idOf(connection);
                if (kind >= 5 && id > 0)
                    read = codeText(id) + '-';
                read.append(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length));
                at += length;
                host.ssClientRead(connection, read);
            }
        }
        checkInvariants(host);
    }
    run().host = nullptr;
    return 0;
}
