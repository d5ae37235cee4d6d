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
                           TCase{"negative players", head + "port=80\nmode=turns\nplayers=-1\nfree=9\nrunning=0\n"},
                           TCase{"running as a word", head + "port=80\nmode=turns\nplayers=1\nfree=9\nrunning=yes\n"},
                           TCase{"id not hexadecimal", head + "port=80\nmode=turns\nplayers=1\nfree=9\nrunning=0\nid=xyz\n"},
                           TCase{"watch port too large", "KRACHBERG! 2\n" + std::string(complete) + "watch=65536\n"},
                           TCase{"empty", ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseDiscoveryAnswer(QByteArray::fromStdString(c.datagram)).has_value());
    }
}

TEST(DiscoveryFormat, NamesAreOneLineAndCutToFitEveryQuery)
{
    EXPECT_EQ(announcedName(QStringLiteral("a\nb\tc\rd")), QStringLiteral("a b c d"));
    const QString longName(200, QChar(0x20ac)); // the euro sign, one byte in Windows-1252
    const QString cut = announcedName(longName);
    EXPECT_EQ(toWire(cut).size(), MaxAnnouncedNameBytes);
    EXPECT_EQ(cut, QString(MaxAnnouncedNameBytes, QChar(0x20ac)));

    const TGameAnnouncement widest = game(65535, longName, TGameMode::FireTogether, 10, true, 0xffffffffu);
    const std::optional<QByteArray> answer = answerTo(discoveryQuery(), widest);
    ASSERT_TRUE(answer.has_value()) << "the padding leaves room for the widest answer";
    EXPECT_LE(answer->size(), DiscoveryQuerySize);
    // A host name with a line break cannot forge a key of its own.
    const std::optional<TGameAnnouncement> read =
        parseDiscoveryAnswer(discoveryAnswer(game(80, QStringLiteral("x\nport=1"), TGameMode::TakeTurns, 0, false)));
    ASSERT_TRUE(read.has_value());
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
    const QByteArray sender("192.0.2.7");
    int allowed = 0;
    // 1,000 queries within one second.
    for (int k = 0; k < 1000; ++k)
        allowed += limiter.allow(sender, 5000 + k) ? 1 : 0;
    EXPECT_EQ(allowed, TAnswerLimiter::MaxAnswersPerWindow);
    // Another sender is counted on its own, and the next window answers again.
    EXPECT_TRUE(limiter.allow(QByteArray("192.0.2.8"), 5999));
    EXPECT_FALSE(limiter.allow(sender, 5999));
    EXPECT_TRUE(limiter.allow(sender, 6000));
    // A clock that went back does not silence a sender for good.
    EXPECT_TRUE(limiter.allow(sender, 100));
}

TEST(AnswerLimiter, ForgedSendersCannotGrowItsTableWithoutEnd)
{
    TAnswerLimiter limiter;
    for (qsizetype k = 0; k < TAnswerLimiter::MaxSenders; ++k)
        ASSERT_TRUE(limiter.allow(QByteArray::number(k), 0));
    EXPECT_FALSE(limiter.allow(QByteArray("one more"), 500)) << "full of senders still in their window";
    EXPECT_EQ(limiter.senderCount(), TAnswerLimiter::MaxSenders);
    EXPECT_TRUE(limiter.allow(QByteArray("one more"), TAnswerLimiter::AnswerWindowMs));
    EXPECT_EQ(limiter.senderCount(), 1) << "the expired ones were forgotten";
}

TEST(FoundGames, OneEntryPerGameWithItsIPv4AddressAndTheLatestState)
{
    TFoundGames found;
    const QString v6 = QStringLiteral("fe80::1%kblan");
    found.take(v6, false, game(5000, QStringLiteral("Eins"), TGameMode::TakeTurns, 1, false, 7), 0);
    found.take(QStringLiteral("192.0.2.11"), true, game(5000, QStringLiteral("Eins"), TGameMode::TakeTurns, 2, false, 7), 10);
    found.take(v6, false, game(5000, QStringLiteral("Eins"), TGameMode::TakeTurns, 3, true, 7), 20);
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
    found.forgetSilent(6000, 5000);
    ASSERT_EQ(found.games().size(), 1);
    EXPECT_EQ(found.games()[0].game.name, QStringLiteral("Drei"));
}

TEST(FoundGames, ForgedAnswersCannotGrowTheListWithoutEnd)
{
    TFoundGames found;
    for (int k = 0; k < TFoundGames::MaxGames + 50; ++k)
        found.take(QStringLiteral("192.0.2.1"), true, game(static_cast<std::uint16_t>(1000 + k), {}, TGameMode::TakeTurns, 0, false, 9), 0);
    EXPECT_EQ(found.games().size(), TFoundGames::MaxGames);
}
