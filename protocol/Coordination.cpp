/*
 * Translates the coordinator's messages between variants and text lines, and cuts a byte stream
 * into such lines. Each direction has its own writer and its own parser, because a verb such as
 * RELAY has different fields on the two sides. The parsers split a line with fields, pass each
 * piece to a small strict reader, and give up on the whole line when one piece fails. TLineReader
 * stands before them: what its nextLine returns has the form that the parsers and isOtherVersion
 * take.
 */
#include "protocol/Coordination.h"

#include "protocol/Discovery.h"
#include "protocol/Wire.h"

#include <QList>

#include <utility>

namespace krachberg {

namespace {

// Joins several lambdas into one object that has the call operators of them all, so that
// std::visit picks the one for the variant's current type. A message type without a lambda does
// not compile.
template <class... Ts>
struct TOverloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

struct TErrorWord {
    TCoordinationError error;
    const char* word;
};
// Both directions search this table. An error added to the enum needs an entry here, or it is
// written as "bad" and the other side cannot tell it apart.
constexpr TErrorWord ErrorWords[] = {
    {TCoordinationError::Version, "version"}, {TCoordinationError::Bad, "bad"},
    {TCoordinationError::Unknown, "unknown"}, {TCoordinationError::Busy, "busy"},
    {TCoordinationError::Full, "full"},       {TCoordinationError::Ticket, "ticket"},
    {TCoordinationError::Gone, "gone"},
};

QByteArray modeWord(TGameMode mode)
{
    // The words here and in modeOf have to stay the same, since one side reads what the other
    // writes.
    return mode == TGameMode::FireTogether ? QByteArrayLiteral("together") : QByteArrayLiteral("turns");
}

std::optional<TGameMode> modeOf(QByteArrayView word)
{
    if (word == "turns")
        return TGameMode::TakeTurns;
    if (word == "together")
        return TGameMode::FireTogether;
    return std::nullopt;
}

// A count of players or slots: digits only, and no more than a game has slots.
std::optional<std::int32_t> countOf(QByteArrayView text)
{
    // Two digits at most keep n below 100, so the sum cannot overflow; the slot limit is tested
    // after that.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    std::int32_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > SlotCount)
        return std::nullopt;
    return n;
}

std::optional<std::uint16_t> portOf(QByteArrayView text)
{
    // Five digits reach 99999 at most, which fits the 32-bit sum. The range test then refuses 0
    // and, for example, 70000 before the value is narrowed to 16 bits.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    std::uint32_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (n < 1 || n > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

std::optional<bool> flagOf(QByteArrayView text)
{
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}

std::optional<bool> reachOf(QByteArrayView text)
{
    // True stands for direct. A join request stores the opposite, wantRelay, so its parser negates
    // this result.
    if (text == "direct")
        return true;
    if (text == "relay")
        return false;
    return std::nullopt;
}

bool isHex(QByteArrayView text, qsizetype digits)
{
    // The length has to match exactly and only lower-case digits count, so a key or ticket has a
    // single spelling and can be compared byte by byte.
    if (text.size() != digits)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<TInvitationCode> codeOf(QByteArrayView text)
{
    // One more than the symbols, for the separator in a written code such as K7M2-QX9P. Other
    // lengths are refused before parseInvitationCode sees them.
    if (text.size() != InvitationCodeSymbols + 1)
        return std::nullopt;
    return parseInvitationCode(QString::fromLatin1(text));
}

QByteArray codeText(TInvitationCode code)
{
    return formatInvitationCode(code).toLatin1();
}

// An address as a coordinator writes it: IPv4 dotted, IPv6 in its usual form; no blanks.
bool isAddressText(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    // Tests the characters only, not the form of the address. "%" and the lower-case letters after
    // f let an IPv6 scope through, as in fe80::1%eth0.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':' ||
              c == '%' || (c >= 'g' && c <= 'z')))
            return false;
    return true;
}

// The line cut at its blanks into `count` fields, the last one taking the rest (a name);
// nothing where there are fewer.
std::optional<QList<QByteArrayView>> fields(QByteArrayView line, qsizetype count, bool lastTakesRest)
{
    // The pieces are views into the line and hold only as long as its bytes do; the parsers copy
    // what goes into a message.
    QList<QByteArrayView> out;
    qsizetype start = 0;
    // Cuts off all fields but the last. Two blanks in a row give an empty field, which the readers
    // of numbers, flags, codes and keys refuse.
    while (out.size() + 1 < count) {
        const qsizetype blank = line.indexOf(' ', start);
        if (blank < 0)
            return std::nullopt;
        out.append(line.sliced(start, blank - start));
        start = blank + 1;
    }
    const QByteArrayView last = line.sliced(start);
    // A blank left in the last field means too many fields: "LIST 1 x" cut into two fails here,
    // while a name may keep its blanks.
    if (!lastTakesRest && last.contains(' '))
        return std::nullopt;
    out.append(last);
    return out;
}

QByteArray infoFields(const TListedGameInfo& game)
{
    return modeWord(game.gameMode) + ' ' + QByteArray::number(game.players) + ' ' + QByteArray::number(game.free) +
           ' ' + (game.running ? '1' : '0') + ' ' + toWire(announcedName(game.name));
}

// MODE PLAYERS FREE RUNNING NAME from fields f[at..at+4].
std::optional<TListedGameInfo> infoOf(const QList<QByteArrayView>& f, qsizetype at)
{
    // There is no range check on f: the caller must have cut at least at + 5 fields. HOST has 10
    // and starts at 5, so its name is field 9.
    const std::optional<TGameMode> mode = modeOf(f[at]);
    const std::optional<std::int32_t> players = countOf(f[at + 1]);
    const std::optional<std::int32_t> free = countOf(f[at + 2]);
    const std::optional<bool> running = flagOf(f[at + 3]);
    if (!mode || !players || !free || !running)
        return std::nullopt;
    return TListedGameInfo{*mode, *players, *free, *running, announcedName(fromWire(f[at + 4]))};
}

bool versionIs(QByteArrayView field)
{
    // Compares text, not numbers, so the version has to be spelled exactly as the writers spell
    // it.
    return field == QByteArray::number(CoordinationVersion);
}

} // namespace

QByteArray coordinationLine(const TToCoordinator& message)
{
    const QByteArray version = QByteArray::number(CoordinationVersion);
    QByteArray line = std::visit(
        TOverloaded{
            [&](const THostRegistration& m) {
                // The "-" keeps the number of fields the same with or without a claim; without it
                // the mode would be read as the claim.
                const QByteArray claim =
                    m.claim ? codeText(m.claim->code) + '/' + m.claim->key : QByteArrayLiteral("-");
                return "HOST " + version + ' ' + QByteArray::number(m.gamePort) + ' ' + (m.isPublic ? '1' : '0') +
                       ' ' + claim + ' ' + infoFields(m.game);
            },
            [](const THeartbeat& m) {
                return "BEAT " + QByteArray::number(m.players) + ' ' + QByteArray::number(m.free) + ' ' +
                       (m.running ? '1' : '0');
            },
            [&](const TJoinRequest& m) {
                return "JOIN " + version + ' ' + codeText(m.code) + ' ' + (m.wantRelay ? "relay" : "direct");
            },
            [&](const TListRequest&) { return "LIST " + version; },
            [&](const TRelayHello& m) { return "RELAY " + version + ' ' + m.ticket; },
        },
        message);
    return line + '\n';
}

QByteArray coordinationLine(const TFromCoordinator& message)
{
    // std::visit needs one return type from all handlers, which is why even the fixed words are
    // made into a QByteArray.
    QByteArray line = std::visit(
        TOverloaded{
            [](const TCodeGiven& m) { return "CODE " + codeText(m.code) + ' ' + m.key; },
            [](const TReachability& m) { return QByteArray("REACH ") + (m.direct ? "direct" : "relay"); },
            [](const TRelayRequest& m) { return "RELAY " + m.ticket + ' ' + m.joiner.toLatin1(); },
            [](const TDirectAnswer& m) { return "DIRECT " + m.address.toLatin1() + ' ' + QByteArray::number(m.port); },
            [](const TTicketAnswer& m) { return "TICKET " + m.ticket; },
            [](const TListedGame& m) {
                // The reach goes between the running flag and the name, so infoFields, which
                // writes these side by side, cannot be used. The name has to stay last because it
                // may hold blanks.
                const TListedGameInfo& g = m.game;
                return "GAME " + codeText(m.code) + ' ' + modeWord(g.gameMode) + ' ' + QByteArray::number(g.players) +
                       ' ' + QByteArray::number(g.free) + ' ' + (g.running ? '1' : '0') + ' ' +
                       (m.direct ? "direct" : "relay") + ' ' + toWire(announcedName(g.name));
            },
            [](const TListEnd&) { return QByteArrayLiteral("END"); },
            [](const TPaired&) { return QByteArrayLiteral("PAIRED"); },
            [](const TCoordinationFailure& m) {
                for (const TErrorWord& w : ErrorWords)
                    if (w.error == m.error)
                        return QByteArray("ERR ") + w.word;
                return QByteArrayLiteral("ERR bad");
            },
        },
        message);
    return line + '\n';
}

std::optional<TToCoordinator> parseToCoordinator(QByteArrayView line)
{
    // The line comes without its "\n", which the limit counts: with a limit of 256, 255 bytes is
    // the longest accepted.
    if (line.size() >= MaxCoordinationLineBytes)
        return std::nullopt;
    const qsizetype blank = line.indexOf(' ');
    // A line without a blank is its own verb. "LIST" alone therefore gets into its branch and
    // fails there for want of a version.
    const QByteArrayView verb = blank < 0 ? line : line.first(blank);
    if (verb == "HOST") {
        const auto f = fields(line, 10, true);
        if (!f || !versionIs((*f)[1]))
            return std::nullopt;
        const std::optional<std::uint16_t> port = portOf((*f)[2]);
        const std::optional<bool> isPublic = flagOf((*f)[3]);
        const std::optional<TListedGameInfo> game = infoOf(*f, 5);
        if (!port || !isPublic || !game)
            return std::nullopt;
        // The claim starts out empty and is filled in only when the field is not "-". A claim that
        // cannot be read refuses the whole registration rather than passing as a host without one.
        THostRegistration r{*port, *isPublic, std::nullopt, *game};
        const QByteArrayView claim = (*f)[4];
        if (claim != "-") {
            // Cuts at the first slash: the code before it, the key after it. The key's length and
            // digit test refuses a second slash.
            const qsizetype slash = claim.indexOf('/');
            if (slash < 0)
                return std::nullopt;
            const std::optional<TInvitationCode> code = codeOf(claim.first(slash));
            const QByteArrayView key = claim.sliced(slash + 1);
            if (!code || !isHex(key, KeyHexDigits))
                return std::nullopt;
            r.claim = TCodeClaim{*code, key.toByteArray()};
        }
        return r;
    }
    if (verb == "BEAT") {
        const auto f = fields(line, 4, false);
        if (!f)
            return std::nullopt;
        const std::optional<std::int32_t> players = countOf((*f)[1]);
        const std::optional<std::int32_t> free = countOf((*f)[2]);
        const std::optional<bool> running = flagOf((*f)[3]);
        if (!players || !free || !running)
            return std::nullopt;
        return THeartbeat{*players, *free, *running};
    }
    if (verb == "JOIN") {
        const auto f = fields(line, 4, false);
        if (!f || !versionIs((*f)[1]))
            return std::nullopt;
        const std::optional<TInvitationCode> code = codeOf((*f)[2]);
        const std::optional<bool> direct = reachOf((*f)[3]);
        if (!code || !direct)
            return std::nullopt;
        return TJoinRequest{*code, !*direct};
    }
    if (verb == "LIST") {
        const auto f = fields(line, 2, false);
        if (!f || !versionIs((*f)[1]))
            return std::nullopt;
        return TListRequest{};
    }
    if (verb == "RELAY") {
        const auto f = fields(line, 3, false);
        if (!f || !versionIs((*f)[1]) || !isHex((*f)[2], TicketHexDigits))
            return std::nullopt;
        return TRelayHello{(*f)[2].toByteArray()};
    }
    return std::nullopt;
}

std::optional<TFromCoordinator> parseFromCoordinator(QByteArrayView line)
{
    if (line.size() >= MaxCoordinationLineBytes)
        return std::nullopt;
    const qsizetype blank = line.indexOf(' ');
    const QByteArrayView verb = blank < 0 ? line : line.first(blank);
    if (verb == "CODE") {
        const auto f = fields(line, 3, false);
        if (!f)
            return std::nullopt;
        const std::optional<TInvitationCode> code = codeOf((*f)[1]);
        if (!code || !isHex((*f)[2], KeyHexDigits))
            return std::nullopt;
        return TCodeGiven{*code, (*f)[2].toByteArray()};
    }
    if (verb == "REACH") {
        const auto f = fields(line, 2, false);
        // A failed cut and an unknown word both end up as an empty value, so one test covers them.
        const std::optional<bool> direct = f ? reachOf((*f)[1]) : std::nullopt;
        if (!direct)
            return std::nullopt;
        return TReachability{*direct};
    }
    if (verb == "RELAY") {
        const auto f = fields(line, 3, false);
        if (!f || !isHex((*f)[1], TicketHexDigits) || !isAddressText((*f)[2]))
            return std::nullopt;
        return TRelayRequest{(*f)[1].toByteArray(), QString::fromLatin1((*f)[2])};
    }
    if (verb == "DIRECT") {
        const auto f = fields(line, 3, false);
        if (!f || !isAddressText((*f)[1]))
            return std::nullopt;
        const std::optional<std::uint16_t> port = portOf((*f)[2]);
        if (!port)
            return std::nullopt;
        return TDirectAnswer{QString::fromLatin1((*f)[1]), *port};
    }
    if (verb == "TICKET") {
        const auto f = fields(line, 2, false);
        if (!f || !isHex((*f)[1], TicketHexDigits))
            return std::nullopt;
        return TTicketAnswer{(*f)[1].toByteArray()};
    }
    if (verb == "GAME") {
        const auto f = fields(line, 8, true);
        if (!f)
            return std::nullopt;
        const std::optional<TInvitationCode> code = codeOf((*f)[1]);
        // GAME CODE MODE PLAYERS FREE RUNNING REACH NAME: the game's fields with the reach
        // before the name.
        QList<QByteArrayView> info{(*f)[2], (*f)[3], (*f)[4], (*f)[5], (*f)[7]};
        // The list above leaves out field 6, the reach, to give infoOf its five fields in the
        // order of a registration, hence the start at 0.
        const std::optional<TListedGameInfo> game = infoOf(info, 0);
        const std::optional<bool> direct = reachOf((*f)[6]);
        if (!code || !game || !direct)
            return std::nullopt;
        return TListedGame{*code, *game, *direct};
    }
    // Compared as a whole line rather than by verb, so "END" or "PAIRED" with anything after it is
    // refused.
    if (line == "END")
        return TListEnd{};
    if (line == "PAIRED")
        return TPaired{};
    if (verb == "ERR") {
        const auto f = fields(line, 2, false);
        if (!f)
            return std::nullopt;
        for (const TErrorWord& w : ErrorWords)
            if ((*f)[1] == w.word)
                return TCoordinationFailure{w.error};
        return std::nullopt;
    }
    return std::nullopt;
}

bool isOtherVersion(QByteArrayView line)
{
    // Only the verb and the version are looked at, since another version may lay out the rest
    // differently. "HOST 2 anything" gives true; "HOST 1 anything" gives false, however broken the
    // rest is.
    const auto f = fields(line, 2, true);
    if (!f)
        return false;
    const QByteArrayView verb = (*f)[0];
    if (verb != "HOST" && verb != "JOIN" && verb != "LIST" && verb != "RELAY")
        return false;
    const QByteArrayView rest = (*f)[1];
    const qsizetype blank = rest.indexOf(' ');
    const QByteArrayView version = blank < 0 ? rest : rest.first(blank);
    if (version.isEmpty() || versionIs(version))
        return false;
    // The digits are checked but never converted, so a version of any length cannot overflow.
    for (const char c : version)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void TLineReader::append(QByteArrayView bytes)
{
    // After an overflow the place where the next line starts is lost, so further bytes are dropped
    // and the buffer cannot grow again.
    if (m_overflowed)
        return;
    m_buffer.append(bytes);
}

std::optional<QByteArray> TLineReader::nextLine()
{
    if (m_overflowed)
        return std::nullopt;
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0) {
        // With 256 bytes and no line end yet, the line would be at least 257 bytes long with it,
        // so there is no point in waiting for more. A buffer longer than this is fine as long as
        // it holds a line end within the limit.
        if (m_buffer.size() >= MaxCoordinationLineBytes) {
            m_overflowed = true;
            m_buffer.clear();
        }
        return std::nullopt;
    }
    // A line end at index 255 makes exactly 256 bytes and passes; at 256 it is one too many. This
    // catches a long line that arrives together with its end.
    if (end + 1 > MaxCoordinationLineBytes) {
        m_overflowed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    QByteArray line = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    // Accepts "\r\n" as well; the "\r" has already counted towards the length. An empty line comes
    // back as an empty array, not as nothing.
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QByteArray TLineReader::takeRest()
{
    // Leaves the buffer empty, so the bytes are handed over once. Call it right after the line
    // "PAIRED": another nextLine before it could cut a line out of the game's bytes.
    return std::exchange(m_buffer, QByteArray());
}

} // namespace krachberg
