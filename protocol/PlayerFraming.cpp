#include "protocol/PlayerFraming.h"

#include "protocol/Messages.h"


namespace krachberg {

namespace {

// True when a header of the player with that prefix ("III-") and a player code starts at `at`.
bool headerAt(QByteArrayView bytes, qsizetype at, QByteArrayView prefix)
{
    const std::optional<TPlayerCode> code = playerHeaderAt(bytes, at, prefix);
    return code && isPlayerCode(*code);
}

} // namespace

QList<QByteArray> splitPlayerMessages(QByteArrayView read, std::int32_t id)
{
    if (id < 0 || id > MaxClientId)
        return {read.toByteArray()};
    const QByteArray prefix = playerPrefix(id);
    QList<QByteArray> messages;
    qsizetype begin = 0;
    qsizetype from = 1;
    while (true) {
        qsizetype at = read.indexOf(prefix, from);
        while (at >= 0 && !headerAt(read, at, prefix))
            at = read.indexOf(prefix, at + 1);
        if (at < 0)
            break;
        messages.append(read.sliced(begin, at - begin).toByteArray());
        begin = at;
        from = at + 1;
    }
    messages.append(read.sliced(begin).toByteArray());
    return messages;
}

} // namespace krachberg
