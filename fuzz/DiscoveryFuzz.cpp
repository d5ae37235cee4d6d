// A datagram that arrives on the discovery port, as a query to a host and as an answer to a
// lobby. No answer is ever larger than what it answers; an answer that reads is written back
// the same, with a one-line name that fits every query.
#include "fuzz/FuzzCheck.h"

#include "protocol/Discovery.h"
#include "protocol/Wire.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace krachberg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<TGameAnnouncement> game = parseDiscoveryAnswer(datagram);
    TGameAnnouncement told;
    told.name = QStringLiteral("Annas Rechner");
    if (game) {
        FUZZ_CHECK(game->players >= 0 && game->free >= 0);
        FUZZ_CHECK(game->players <= MaxAnnouncedPlayers && game->free <= MaxAnnouncedPlayers);
        FUZZ_CHECK(game->port != 0);
        FUZZ_CHECK(toWire(game->name).size() <= MaxAnnouncedNameBytes);
        FUZZ_CHECK(!game->name.contains(QLatin1Char('\n')));
        told = *game;
        const std::optional<TGameAnnouncement> again = parseDiscoveryAnswer(discoveryAnswer(*game));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->port == game->port && again->players == game->players && again->free == game->free);
        FUZZ_CHECK(again->name == announcedName(game->name));
        FUZZ_CHECK(toWire(again->name).size() <= MaxAnnouncedNameBytes);
    }
    const std::optional<QByteArray> answer = answerTo(datagram, told);
    if (answer) {
        FUZZ_CHECK(isDiscoveryQuery(datagram));
        FUZZ_CHECK(answer->size() <= datagram.size());
    }
    return 0;
}
