#include "protocol/AnswerLimiter.h"
#include "protocol/Discovery.h"
#include "protocol/FoundGames.h"

#include "model/Spiel.h"
#include "protocol/Wire.h"

#include <gtest/gtest.h>

#include <string>

using namespace krachberg;

namespace {

TGameAnnouncement game(std::uint16_t port, const QString& name, TGameMode mode, std::int32_t players,
                       bool running, std::uint32_t id = 0x5f3a9c01)
{
    // The free places follow from the players, out of ten: 3 players leave 7 free.
    return TGameAnnouncement{port, name, mode, players, 10 - players, running, id};
}

// The longest name and a spectators' port: the largest answer still fits a query.
TGameAnnouncement withWatchPort(std::uint16_t watchPort)
{
    TGameAnnouncement g = game(65535, QString(MaxAnnouncedNameBytes, QLatin1Char('w')), TGameMode::TakeTurns, 10, true,
                               0xffffffffu);
    g.watchPort = watchPort;
    return g;
}

QByteArray bytes(const char* text)
{
    return QByteArray(text);
}

} // namespace

TEST(DiscoveryFormat, TheQueryIsPaddedAndOnlyQueriesAreTakenForOnes)
{
    const QByteArray query = discoveryQuery();
    EXPECT_EQ(query.size(), DiscoveryQuerySize);
    EXPECT_TRUE(query.startsWith("KRACHBERG? 1\n"));
    EXPECT_TRUE(isDiscoveryQuery(query));

    struct TCase {
        const char* datagram;
        bool query;
    };
    // The line break after the version may be missing and any text may follow it, but the version
    // must be a number from 1 up. A higher version still counts as a query, so that newer players
    // get an answer from this host.
    for (const TCase& c : {TCase{"KRACHBERG? 1\n", true}, TCase{"KRACHBERG? 1", true},
                           TCase{"KRACHBERG? 2\nwhat a later version asks\n", true},
                           TCase{"KRACHBERG? 0\n", false}, TCase{"KRACHBERG?1\n", false},
                           TCase{"KRACHBERG? \n", false}, TCase{"KRACHBERG? 1x\n", false},
                           TCase{"KRACHBERG! 1\nport=80\n", false}, TCase{"krachberg? 1\n", false},
                           TCase{"", false}, TCase{"001-050:Anna: hallo", false}}) {
        SCOPED_TRACE(c.datagram);
        EXPECT_EQ(isDiscoveryQuery(bytes(c.datagram)), c.query);
    }
}

TEST(DiscoveryFormat, AnAnswerReadsBackAsTheGameItTold)
{
    for (const TGameAnnouncement& g :
         {game(80, QStringLiteral("vm"), TGameMode::TakeTurns, 0, false),
          game(5000, QStringLiteral("Jörgs Rechner"), TGameMode::FireTogether, 3, true),
          game(65535, QString(), TGameMode::TakeTurns, 10, true, 0xffffffffu),
          game(1, QStringLiteral("a=b, c"), TGameMode::FireTogether, 1, false, 1), withWatchPort(5001),
          withWatchPort(65535)}) {
        SCOPED_TRACE(g.name.toStdString());
        const QByteArray answer = discoveryAnswer(g);
        EXPECT_TRUE(answer.startsWith("KRACHBERG! 2\n"));
        EXPECT_LE(answer.size(), DiscoveryQuerySize);
        const std::optional<TGameAnnouncement> read = parseDiscoveryAnswer(answer);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, g);
    }
    // The name goes out in Windows-1252, like every text of the game.
    EXPECT_TRUE(discoveryAnswer(game(80, QStringLiteral("Jörg"), TGameMode::TakeTurns, 0, false)).contains("name=J\xf6rg\n"));
    EXPECT_TRUE(discoveryAnswer(game(80, QStringLiteral("x"), TGameMode::FireTogether, 3, true))
                    .contains("mode=together\nplayers=3\nfree=7\nrunning=1\n"));
}

// A later version may reorder the keys and add new ones; what this version needs must be
// there and readable, or the datagram is no answer.
TEST(DiscoveryFormat, ReadsLaterVersionsAndRefusesBrokenAnswers)
{
    const std::optional<TGameAnnouncement> later = parseDiscoveryAnswer(
        bytes("KRACHBERG! 7\nrunning=0\nlanguage=de\nfree=9\nplayers=1\nmode=turns\nname=Neu\nport=5001\n"));
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(*later, game(5001, QStringLiteral("Neu"), TGameMode::TakeTurns, 1, false, 0));

    const char* complete = "port=5000\nname=n\nmode=turns\nplayers=1\nfree=9\nrunning=0\nid=1\n";
    struct TCase {
        const char* name;
        std::string datagram;
    };
    const std::string head = "KRACHBERG! 1\n";
    for (const TCase& c : {TCase{"no head", complete}, TCase{"a query's head", "KRACHBERG? 1\n" + std::string(complete)},
                           TCase{"version 0", "KRACHBERG! 0\n" + std::string(complete)},
                           TCase{"no port", head + "name=n\nmode=turns\nplayers=1\nfree=9\nrunning=0\n"},
                           TCase{"no running", head + "port=5000\nmode=turns\nplayers=1\nfree=9\n"},
                           TCase{"port too large", head + "port=65536\nmode=turns\nplayers=1\nfree=9\nrunning=0\n"},
                           TCase{"port not a number", head + "port=80x\nmode=turns\nplayers=1\nfree=9\nrunning=0\n"},
                           TCase{"unknown mode", head + "port=80\nmode=chess\nplayers=1\nfree=9\nrunning=0\n"},
                           TCase{"players not a number", head + "port=80\nmode=turns\nplayers=one\nfree=9\nrunning=0\n"},
                           TCase{"running as a word", head + "port=80\nmode=turns\nplayers=1\nfree=9\nrunning=yes\n"},
                           TCase{"id not hexadecimal", head + "port=80\nmode=turns\nplayers=1\nfree=9\nrunning=0\nid=xyz\n"},
                           TCase{"watch port too large", "KRACHBERG! 2\n" + std::string(complete) + "watch=65536\n"},
                           TCase{"empty", ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseDiscoveryAnswer(QByteArray::fromStdString(c.datagram)).has_value());
    }
}

// What a stranger's answer says is made harmless as it is read: counts clamped to a game's
// slots, the name cut, and a datagram larger than any answer to our query not read at all.
TEST(DiscoveryFormat, ReadingClampsCountsAndCutsNames)
{
    const std::string head = "KRACHBERG! 1\nport=5000\nmode=turns\nrunning=0\nid=7\n";
    struct TCase {
        const char* name;
        std::string players;
        std::string free;
        std::int32_t readPlayers;
        std::int32_t readFree;
    };
    for (const TCase& c : {TCase{"as told", "3", "7", 3, 7},
                           TCase{"the largest 32-bit number", "2147483647", "2147483647", SlotCount, SlotCount},
                           TCase{"more digits than any integer", std::string(60, '9'), "11", SlotCount, SlotCount},
                           TCase{"negative", "-1", "-2147483648", 0, 0},
                           TCase{"negative and long", "-" + std::string(40, '9'), "+4", 0, 4},
                           TCase{"leading zeros", "0000000000000000000003", "00", 3, 0}}) {
        SCOPED_TRACE(c.name);
        const std::optional<TGameAnnouncement> read = parseDiscoveryAnswer(
            QByteArray::fromStdString(head + "players=" + c.players + "\nfree=" + c.free + "\nname=x\n"));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->players, c.readPlayers);
        EXPECT_EQ(read->free, c.readFree);
    }
    for (const char* faulty : {"", "-", "+", "1x", "0x10", " 1", "--1"}) {
        SCOPED_TRACE(faulty);
        EXPECT_FALSE(parseDiscoveryAnswer(QByteArray::fromStdString(head + "players=" + faulty + "\nfree=1\n")).has_value());
    }
    EXPECT_FALSE(parseDiscoveryAnswer(QByteArray::fromStdString(
                                          "KRACHBERG! 1\nport=0\nmode=turns\nplayers=1\nfree=9\nrunning=0\n"))
                     .has_value())
        << "port 0 cannot be joined";

    const std::string body = head + "players=1\nfree=9\nname=";
    const std::string longName(MaxDiscoveryAnswerBytes - static_cast<qsizetype>(body.size()) - 1, 'N');
    const std::optional<TGameAnnouncement> cut = parseDiscoveryAnswer(QByteArray::fromStdString(body + longName + "\n"));
    ASSERT_TRUE(cut.has_value()) << "an answer of the largest size is read";
    EXPECT_EQ(cut->name, QString(MaxAnnouncedNameBytes, QLatin1Char('N')));
    EXPECT_FALSE(parseDiscoveryAnswer(QByteArray::fromStdString(body + std::string(60000, 'N') + "\n")).has_value())
        << "larger than any answer to our query";
}

TEST(DiscoveryFormat, NamesAreOneLineAndCutToFitEveryQuery)
{
    // Each line break, tab or carriage return turns into one blank, so the name keeps its length.
    EXPECT_EQ(announcedName(QStringLiteral("a\nb\tc\rd")), QStringLiteral("a b c d"));
    const QString longName(200, QChar(0x20ac)); // the euro sign, one byte in Windows-1252
    const QString cut = announcedName(longName);
    // The limit counts bytes on the wire, not characters. With one byte for each euro sign the two
    // agree here; counted in UTF-8, at three bytes each, the name would be cut to a third.
    EXPECT_EQ(toWire(cut).size(), MaxAnnouncedNameBytes);
    EXPECT_EQ(cut, QString(MaxAnnouncedNameBytes, QChar(0x20ac)));

    // A five-digit port, ten players, an id with all 32 bits set and a name of 200 characters,
    // handed over uncut, make the answer as long as it gets.
    const TGameAnnouncement widest = game(65535, longName, TGameMode::FireTogether, 10, true, 0xffffffffu);
    const std::optional<QByteArray> answer = answerTo(discoveryQuery(), widest);
    ASSERT_TRUE(answer.has_value()) << "the padding leaves room for the widest answer";
    EXPECT_LE(answer->size(), DiscoveryQuerySize);
    // A host name with a line break cannot forge a key of its own.
    const std::optional<TGameAnnouncement> read =
        parseDiscoveryAnswer(discoveryAnswer(game(80, QStringLiteral("x\nport=1"), TGameMode::TakeTurns, 0, false)));
    ASSERT_TRUE(read.has_value());
    // The line break in the name has become a blank, so "port=1" stays part of the name line and
    // the real port is the only one read.
    EXPECT_EQ(read->port, 80);
    EXPECT_EQ(read->name, QStringLiteral("x port=1"));
}

// A host must never send more bytes than it got: otherwise a forged sender address turns it
// into an amplifier of traffic towards that address.
TEST(DiscoveryFormat, NoAnswerIsLargerThanTheQueryItAnswers)
{
    const TGameAnnouncement g = game(5000, QStringLiteral("Annas Rechner"), TGameMode::TakeTurns, 3, true);
    const qsizetype answerSize = discoveryAnswer(g).size();
    const QByteArray padded = discoveryQuery();
    // Cuts the padded query to every length from 0 up. Below answerSize nothing may come back, be
    // it that the head is still incomplete or that the answer would not fit. From answerSize on
    // the head is always whole, since the answer starts with a head of the same 13 bytes, so an
    // answer is due.
    for (qsizetype size = 0; size <= padded.size(); ++size) {
        SCOPED_TRACE(size);
        const std::optional<QByteArray> answer = answerTo(padded.first(size), g);
        if (size < answerSize) {
            EXPECT_FALSE(answer.has_value());
            continue;
        }
        ASSERT_TRUE(answer.has_value());
        EXPECT_LE(answer->size(), size);
    }
    EXPECT_FALSE(answerTo(QByteArray(512, 'x'), g).has_value()) << "only a query is answered";
}

TEST(AnswerLimiter, AFloodFromOneSenderGetsAFewAnswersASecond)
{
    TAnswerLimiter limiter;
    const QByteArray sender("192.0.2.7:40000");
    int allowed = 0;
    // 1,000 queries within one second.
    for (int k = 0; k < 1000; ++k)
        allowed += limiter.allow(sender, 5000 + k) ? 1 : 0;
    EXPECT_EQ(allowed, TAnswerLimiter::MaxAnswersPerWindow);
    // Another sender is counted on its own, and the next window answers again.
    EXPECT_TRUE(limiter.allow(QByteArray("192.0.2.7:40001"), 5999));
    EXPECT_FALSE(limiter.allow(sender, 5999));
    EXPECT_TRUE(limiter.allow(sender, 6000));
    // A clock that went back does not silence a sender for good.
    EXPECT_TRUE(limiter.allow(sender, 100));
}

// Forged senders in any number: the host sends at most its global budget a second, its
// table of senders stays bounded (30 seconds of flood insert more than it holds), and a new
// sender is answered again once the second is over.
TEST(AnswerLimiter, AllSendersTogetherStayWithinTheGlobalBudget)
{
    TAnswerLimiter limiter;
    std::int64_t nowMs = 0;
    int sender = 0;
    const auto floodOneSecond = [&] {
        int allowed = 0;
        for (int k = 0; k < 5000; ++k)
            allowed += limiter.allow(QByteArray::number(sender++), nowMs + k / 5) ? 1 : 0;
        nowMs += TAnswerLimiter::GlobalWindowMs;
        return allowed;
    };
    for (int second = 0; second < 30; ++second) {
        SCOPED_TRACE(second);
        EXPECT_EQ(floodOneSecond(), TAnswerLimiter::MaxAnswersPerSecond);
        EXPECT_LE(limiter.senderCount(), TAnswerLimiter::MaxSenders);
    }
    EXPECT_TRUE(limiter.allow(QByteArray("the honest lister"), nowMs));
}

TEST(FoundGames, OneEntryPerGameWithItsIPv4AddressAndTheLatestState)
{
    TFoundGames found;
    const QString v6 = QStringLiteral("fe80::1%kblan");
    // The flag says whether the address is IPv4. The first game is heard over IPv6, then IPv4,
    // then IPv6 again: the IPv4 address replaces the other and stays, while the third answer still
    // brings the players to 3.
    found.take(v6, false, game(5000, QStringLiteral("Eins"), TGameMode::TakeTurns, 1, false, 7), 0);
    found.take(QStringLiteral("192.0.2.11"), true, game(5000, QStringLiteral("Eins"), TGameMode::TakeTurns, 2, false, 7), 10);
    found.take(v6, false, game(5000, QStringLiteral("Eins"), TGameMode::TakeTurns, 3, true, 7), 20);
    // The same id with another port is a second game, and below it the same port with another id
    // is a third, so five answers make three entries.
    found.take(QStringLiteral("192.0.2.11"), true, game(5001, QStringLiteral("Zwei"), TGameMode::FireTogether, 0, false, 7), 30);
    found.take(QStringLiteral("192.0.2.12"), true, game(5000, QStringLiteral("Drei"), TGameMode::TakeTurns, 0, false, 8), 40);

    const QList<TFoundGame> games = found.games();
    ASSERT_EQ(games.size(), 3);
    EXPECT_EQ(games[0].address, QStringLiteral("192.0.2.11"));
    EXPECT_EQ(games[0].game.port, 5000);
    EXPECT_EQ(games[0].game.players, 3) << "the latest answer, whichever way it came";
    EXPECT_TRUE(games[0].game.running);
    EXPECT_EQ(games[1].game.port, 5001);
    EXPECT_EQ(games[2].address, QStringLiteral("192.0.2.12"));

    // A game that stopped answering leaves.
    found.take(QStringLiteral("192.0.2.12"), true, game(5000, QStringLiteral("Drei"), TGameMode::TakeTurns, 0, false, 8), 5000);
    // At 6000, with 5000 ms of silence allowed, the games last heard at 20 and 30 go, and the one
    // heard again at 5000 stays.
    found.forgetSilent(6000, 5000);
    ASSERT_EQ(found.games().size(), 1);
    EXPECT_EQ(found.games()[0].game.name, QStringLiteral("Drei"));
}

TEST(FoundGames, ForgedAnswersCannotGrowTheListWithoutEnd)
{
    TFoundGames found;
    for (int k = 0; k < TFoundGames::MaxGames + 50; ++k)
        found.take(QStringLiteral("192.0.2.%1").arg(k % 250), true,
                   game(static_cast<std::uint16_t>(1000 + k), {}, TGameMode::TakeTurns, 0, false, 9), 0);
    EXPECT_EQ(found.games().size(), TFoundGames::MaxGames);

    // One address flooding ever new games fills only its own share, and a real game that
    // answers after it still shows.
    TFoundGames flooded;
    for (int k = 0; k < 1000; ++k)
        flooded.take(QStringLiteral("192.0.2.66"), true,
                     game(static_cast<std::uint16_t>(1000 + k), {}, TGameMode::TakeTurns, 0, false, 100 + k), 0);
    flooded.take(QStringLiteral("192.0.2.11"), true, game(5000, QStringLiteral("Eins"), TGameMode::TakeTurns, 1, false, 7), 10);
    const QList<TFoundGame> games = flooded.games();
    EXPECT_EQ(games.size(), TFoundGames::MaxGamesPerAddress + 1);
    EXPECT_EQ(games.front().address, QStringLiteral("192.0.2.11"));
}

// Anybody can send an answer with a real host's id: it shows as a game of its own at its own
// address, and never moves the real one there, whichever comes first.
TEST(FoundGames, AnIdThatAnswersFromTwoAddressesShowsBoth)
{
    const TGameAnnouncement real = game(5000, QStringLiteral("Eins"), TGameMode::TakeTurns, 2, false, 7);
    const QString realV4 = QStringLiteral("192.0.2.11");
    const QString realV6 = QStringLiteral("fe80::11%kblan");
    const QString forger = QStringLiteral("192.0.2.66");
    struct TCase {
        const char* name;
        bool forgedFirst;
    };
    for (const TCase& c : {TCase{"forged answer first", true}, TCase{"real answer first", false}}) {
        SCOPED_TRACE(c.name);
        TFoundGames found;
        if (c.forgedFirst)
            found.take(forger, true, real, 0);
        found.take(realV6, false, real, 1);
        found.take(realV4, true, real, 2);
        if (!c.forgedFirst)
            found.take(forger, true, real, 3);
        // Every query brings both again, and the real host answers from each of its interfaces.
        found.take(realV4, true, real, 10);
        found.take(forger, true, real, 11);
        found.take(realV6, false, real, 12);
        found.take(QStringLiteral("fe80::12%kbwlan"), false, real, 13);

        const QList<TFoundGame> games = found.games();
        ASSERT_EQ(games.size(), 2);
        QStringList addresses;
        for (const TFoundGame& g : games) {
            addresses.append(g.address);
            EXPECT_TRUE(g.ipv4);
            EXPECT_EQ(g.game, real);
        }
        EXPECT_TRUE(addresses.contains(realV4)) << addresses.join(' ').toStdString();
        EXPECT_TRUE(addresses.contains(forger)) << addresses.join(' ').toStdString();
    }

    // Heard over IPv6 alone, two addresses with one id are two games too.
    TFoundGames v6;
    v6.take(realV6, false, real, 0);
    v6.take(QStringLiteral("fe80::66%kblan"), false, real, 1);
    v6.take(realV6, false, real, 2);
    EXPECT_EQ(v6.games().size(), 2);
}
