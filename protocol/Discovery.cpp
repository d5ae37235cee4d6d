#include "protocol/Discovery.h"

#include "model/Spiel.h"
#include "protocol/Wire.h"

#include <QList>

#include <charconv>

namespace krachberg {

namespace {

constexpr char QueryWord[] = "KRACHBERG?";
constexpr char AnswerWord[] = "KRACHBERG!";

// The version of a first line "WORD N", or 0 when the line is not of that word.
int versionOf(QByteArrayView line, QByteArrayView word)
{
    if (!line.startsWith(word) || line.size() < word.size() + 2 || line[word.size()] != ' ')
        return 0;
    const QByteArrayView digits = line.sliced(word.size() + 1);
    int version = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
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

template <typename T>
bool readNumber(QByteArrayView text, T& value, int base = 10)
{
    if (text.isEmpty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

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
    return fromWire(toWire(withoutControls(name)).left(MaxAnnouncedNameBytes));
}

QByteArray discoveryAnswer(const TGameAnnouncement& game)
{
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
    if (versionOf(firstLine(datagram), AnswerWord) < 1)
        return std::nullopt;
    TGameAnnouncement game;
    // The keys that every answer must have, one bit each.
    enum : unsigned { Port = 1, Mode = 2, Players = 4, Free = 8, Running = 16, All = 31 };
    unsigned seen = 0;
    const QList<QByteArray> lines = datagram.toByteArray().split('\n');
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const QByteArrayView line(lines[k]);
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArrayView key = line.first(equals);
        const QByteArrayView value = line.sliced(equals + 1);
        if (key == "port") {
            if (!readNumber(value, game.port))
                return std::nullopt;
            seen |= Port;
        } else if (key == "name") {
            game.name = withoutControls(fromWire(value));
        } else if (key == "mode") {
            if (value != "turns" && value != "together")
                return std::nullopt;
            game.gameMode = value == "together" ? TGameMode::FireTogether : TGameMode::TakeTurns;
            seen |= Mode;
        } else if (key == "players") {
            if (!readNumber(value, game.players) || game.players < 0)
                return std::nullopt;
            seen |= Players;
        } else if (key == "free") {
            if (!readNumber(value, game.free) || game.free < 0)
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
    if (answer.size() > datagram.size())
        return std::nullopt;
    return answer;
}

} // namespace krachberg
