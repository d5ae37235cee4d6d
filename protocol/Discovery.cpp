/*
 * Writes and reads the text datagrams by which hosts on a LAN tell of their games. Received bytes
 * pass through answerTo, which builds an answer only for a query, while the asking side hands what
 * comes back to parseDiscoveryAnswer. Both directions rely on the same first-line check and the
 * same cleaning of names, so a reader does not depend on the sender having cleaned anything. The
 * functions keep no state between calls and do no network work themselves.
 */
#include "protocol/Discovery.h"

#include "model/Spiel.h"
#include "protocol/Wire.h"

#include <QList>

#include <algorithm>
#include <charconv>

namespace krachberg {

namespace {

constexpr char QueryWord[] = "KRACHBERG?";
constexpr char AnswerWord[] = "KRACHBERG!";

// The version of a first line "WORD N", or 0 when the line is not of that word.
int versionOf(QByteArrayView line, QByteArrayView word)
{
    // The two extra bytes are the blank and at least one digit, so the shortest query line is the
    // 12 bytes of "KRACHBERG? 1".
    if (!line.startsWith(word) || line.size() < word.size() + 2 || line[word.size()] != ' ')
        return 0;
    const QByteArrayView digits = line.sliced(word.size() + 1);
    int version = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
    // The number must fill the rest of the line: "1x" gives 0. A "-1" does come back as -1, which
    // is why callers test for 1 or more rather than for nonzero.
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return version;
}

// The first line of a datagram, without its "\n"; the whole datagram when it has no line end.
QByteArrayView firstLine(QByteArrayView datagram)
{
    const qsizetype end = datagram.indexOf('\n');
    return end < 0 ? datagram : datagram.first(end);
}

// The whole text must be one number that fits T. For a 16-bit port "65536" fails as out of range,
// and an unsigned T takes no sign.
template <typename T>
bool readNumber(QByteArrayView text, T& value, int base = 10)
{
    if (text.isEmpty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// A count as a stranger may write it: optional sign and digits, clamped to 0..high however
// long; false for anything else.
bool readClampedCount(QByteArrayView text, std::int32_t& value, std::int32_t high)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = negative || text.startsWith('+') ? text.sliced(1) : text;
    if (digits.isEmpty())
        return false;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    if (negative) {
        value = 0;
        return true;
    }
    std::int64_t number = 0;
    for (const char c : digits) {
        number = number * 10 + (c - '0');
        // Stopping at the first excess keeps number from overflowing on endless digits. With high
        // = 10, "123" stops at 12 and gives 10.
        if (number > high)
            break;
    }
    value = static_cast<std::int32_t>(std::min<std::int64_t>(number, high));
    return true;
}

// Each control character is replaced one for one. A line end left in a name would start a new line
// of the answer and could pass for another key.
QString withoutControls(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

QByteArrayView modeWord(TGameMode gameMode)
{
    return gameMode == TGameMode::FireTogether ? "together" : "turns";
}

} // namespace

QByteArray discoveryQuery()
{
    // The line end must come before the padding, or the dots would run into the version and
    // versionOf would give 0. Here 13 bytes are followed by 243 dots.
    QByteArray query = QByteArray(QueryWord) + ' ' + QByteArray::number(DiscoveryQueryVersion) + '\n';
    // The padding is the room the answer may take.
    query.append(DiscoveryQuerySize - query.size(), '.');
    return query;
}

bool isDiscoveryQuery(QByteArrayView datagram)
{
    return versionOf(firstLine(datagram), QueryWord) >= 1;
}

QString announcedName(const QString& name)
{
    // The cut is made on the encoded bytes, since the limit counts bytes; decoding again gives the
    // name as a reader will see it.
    return fromWire(toWire(withoutControls(name)).left(MaxAnnouncedNameBytes));
}

QByteArray discoveryAnswer(const TGameAnnouncement& game)
{
    // With a name of 64 bytes and the longest numbers the fields can hold, this comes to 179
    // bytes, which fits a padded query of 256.
    QByteArray answer = QByteArray(AnswerWord) + ' ' + QByteArray::number(DiscoveryVersion) + '\n';
    answer += "port=" + QByteArray::number(game.port) + '\n';
    answer += "name=" + toWire(announcedName(game.name)) + '\n';
    answer += "mode=" + modeWord(game.gameMode).toByteArray() + '\n';
    answer += "players=" + QByteArray::number(game.players) + '\n';
    answer += "free=" + QByteArray::number(game.free) + '\n';
    answer += QByteArray("running=") + (game.running ? '1' : '0') + '\n';
    answer += "id=" + QByteArray::number(game.hostId, 16) + '\n';
    if (game.watchPort != 0)
        answer += "watch=" + QByteArray::number(game.watchPort) + '\n';
    return answer;
}

std::optional<TGameAnnouncement> parseDiscoveryAnswer(QByteArrayView datagram)
{
    if (datagram.size() > MaxDiscoveryAnswerBytes || versionOf(firstLine(datagram), AnswerWord) < 1)
        return std::nullopt;
    TGameAnnouncement game;
    // The keys that every answer must have, one bit each.
    enum : unsigned { Port = 1, Mode = 2, Players = 4, Free = 8, Running = 16, All = 31 };
    // A repeated key sets its bit again and its last value wins. Name, id and watch have no bit,
    // so without them the defaults stay.
    unsigned seen = 0;
    const QList<QByteArray> lines = datagram.toByteArray().split('\n');
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const QByteArrayView line(lines[k]);
        const qsizetype equals = line.indexOf('=');
        // This also passes over the empty piece that split leaves behind the last line end.
        if (equals < 0)
            continue;
        const QByteArrayView key = line.first(equals);
        // Only the first '=' divides the line, so a name may hold more of them.
        const QByteArrayView value = line.sliced(equals + 1);
        if (key == "port") {
            if (!readNumber(value, game.port) || game.port == 0)
                return std::nullopt;
            seen |= Port;
        } else if (key == "name") {
            game.name = withoutControls(fromWire(value.first(std::min(value.size(), MaxAnnouncedNameBytes))));
        } else if (key == "mode") {
            if (value != "turns" && value != "together")
                return std::nullopt;
            game.gameMode = value == "together" ? TGameMode::FireTogether : TGameMode::TakeTurns;
            seen |= Mode;
        } else if (key == "players") {
            if (!readClampedCount(value, game.players, MaxAnnouncedPlayers))
                return std::nullopt;
            seen |= Players;
        } else if (key == "free") {
            if (!readClampedCount(value, game.free, MaxAnnouncedPlayers))
                return std::nullopt;
            seen |= Free;
        } else if (key == "running") {
            if (value != "0" && value != "1")
                return std::nullopt;
            game.running = value == "1";
            seen |= Running;
        } else if (key == "watch") {
            if (!readNumber(value, game.watchPort))
                return std::nullopt;
        } else if (key == "id") {
            if (!readNumber(value, game.hostId, 16))
                return std::nullopt;
        }
    }
    if (seen != All)
        return std::nullopt;
    return game;
}

std::optional<QByteArray> answerTo(QByteArrayView datagram, const TGameAnnouncement& game)
{
    if (!isDiscoveryQuery(datagram))
        return std::nullopt;
    QByteArray answer = discoveryAnswer(game);
    // The size that arrived counts, not the version: a bare 13-byte query is valid but gets no
    // answer.
    if (answer.size() > datagram.size())
        return std::nullopt;
    return answer;
}

} // namespace krachberg
