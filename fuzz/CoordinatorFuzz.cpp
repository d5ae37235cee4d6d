// What strangers send a coordinator: every line that reads as a message is written back as
// the same message, and the coordinator's rules, driven by a stream of openings, reads,
// closes and passing time, answer only with lines that read and keep nothing of what closed.
#include "fuzz/FuzzCheck.h"

#include "coordinator/Coordinator.h"

#include <QByteArray>
#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace krachberg;

namespace {

void checkLines(QByteArrayView bytes)
{
    if (const std::optional<TToCoordinator> to = parseToCoordinator(bytes)) {
        const QByteArray line = coordinationLine(*to);
        FUZZ_CHECK(line.endsWith('\n') && line.count('\n') == 1);
        FUZZ_CHECK(parseToCoordinator(line.chopped(1)) == to);
    }
    if (const std::optional<TFromCoordinator> from = parseFromCoordinator(bytes)) {
        const QByteArray line = coordinationLine(*from);
        FUZZ_CHECK(line.count('\n') == 1);
        FUZZ_CHECK(parseFromCoordinator(line.chopped(1)) == from);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkLines(input);

    std::uint64_t counter = 0;
    TCoordinator rules([&counter] { return ++counter * 0x9e3779b97f4a7c15ULL; });
    TCoordinatorTime now = 0;
    QSet<TCoordinatorConnection> open;
    // Each piece between 0xff bytes is one event: its first byte says which and for which of
    // four connections (reopened under a new number once closed), the rest is what it carries.
    TCoordinatorConnection next = 1;
    TCoordinatorConnection ids[4] = {0, 0, 0, 0};
    const auto take = [&](const TCoordinatorOutput& out) {
        for (const TCoordinatorConnection id : out.closes)
            open.remove(id);
        for (const TCoordinatorSend& send : out.sends)
            if (send.bytes.startsWith("CODE") || send.bytes.startsWith("ERR"))
                FUZZ_CHECK(parseFromCoordinator(send.bytes.left(send.bytes.indexOf('\n'))).has_value());
        if (out.nextWakeMs)
            FUZZ_CHECK(*out.nextWakeMs >= 0);
    };
    for (const QByteArrayView piece : input.split('\xff')) {
        if (piece.isEmpty())
            continue;
        const auto op = static_cast<unsigned char>(piece[0]);
        const int k = (op / 5) % 4;
        const QByteArrayView rest = piece.sliced(1);
        switch (op % 5) {
        case 0:
            ids[k] = next++;
            open.insert(ids[k]);
            take(rules.connectionOpened(ids[k], QStringLiteral("192.0.2.%1").arg(k % 2), now));
            break;
        case 1:
            if (ids[k] != 0)
                take(rules.bytesRead(ids[k], rest, now));
            break;
        case 2:
            if (ids[k] != 0 && open.remove(ids[k]))
                take(rules.connectionClosed(ids[k], now));
            break;
        case 3:
            now += static_cast<TCoordinatorTime>(rest.size()) * 1000;
            take(rules.timePassed(now));
            break;
        case 4:
            if (ids[k] != 0)
                take(rules.connectBackDone(ids[k], rest.size() % 2 == 0, now));
            break;
        }
    }
    for (const TCoordinatorConnection id : std::as_const(open))
        take(rules.connectionClosed(id, now));
    now += TicketLifetimeMs + RegistrationLifetimeMs;
    take(rules.timePassed(now));
    FUZZ_CHECK(rules.hostCount() == 0);
    FUZZ_CHECK(rules.ticketCount() == 0);
    return 0;
}
