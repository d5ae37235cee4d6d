// What a stranger who reaches the host cannot do: take another's gun, write as somebody else
// or as the host, flood with what the host refuses, hold many places from one address, or
// hold places without playing.
#include "SessionFixture.h"

#include "host/Limits.h"
#include "protocol/HostMessageFramer.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "tests/support/ShotAt.h"

#include <QByteArray>
#include <QString>

using namespace krachberg;

namespace {

constexpr std::int32_t RejoinS = 90;
const QString AnnasAddress = QStringLiteral("192.168.1.10");
const QString BensAddress = QStringLiteral("192.168.1.20");
const QString StrangersAddress = QStringLiteral("203.0.113.5");

QByteArray hostChat(const QString& text)
{
    return hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: ") + text));
}

// Anna and Ben, each from an address of their own, in a take-turns game Anna started; Ben's
// connection may drop and his gun wait RejoinS seconds.
class StrangersTest : public HostTest {
protected:
    void startGame()
    {
        apply(m_session.setRejoinTime(RejoinS, m_now));
        m_a = join("Anna", AnnasAddress);
        ASSERT_TRUE(nextIsState(*m_a, THostCode::WaitForPlayers));
        m_b = join("Ben", BensAddress);
        ASSERT_TRUE(nextIsState(*m_a, THostCode::InviteToStart));
        ASSERT_TRUE(nextIsState(*m_b, THostCode::InviteToStart));
        m_benId = m_session.clients().idOf(m_b->connection());
        m_a->send(playerMessage(m_a->Prefix, TPlayerCode::Start, "1"));
        ASSERT_TRUE(nextIsState(*m_a, THostCode::NextMove));
        ASSERT_TRUE(nextIsState(*m_b, THostCode::NextMove));
    }

    // Ben's connection breaks; his gun waits.
    void benDrops()
    {
        ASSERT_TRUE(m_b->rejoinToken) << "the host gave Ben his token";
        m_b->close();
        ASSERT_EQ(m_a->next(), hostChat(QStringLiteral("Ben ist vorerst weg und kann innerhalb von 90 Sekunden zurückkommen.")));
        ASSERT_TRUE(m_session.isAbsent(m_benId));
    }

    std::int32_t m_benId = 0;
    std::unique_ptr<TSessionClient> m_a, m_b;
};

} // namespace

// Without the token from another address, or with a wrong token from anywhere, the name of a
// player who is gone for now takes nothing: the newcomer sits out without a gun and without
// that name, and the gun still waits.
TEST_F(StrangersTest, AStrangerWithTheNickOfADroppedPlayerGetsNoGun)
{
    startGame();
    benDrops();
    const std::uint64_t wrong = *m_b->rejoinToken ^ 1;
    const struct {
        const char* name;
        QString address;
        std::optional<std::uint64_t> token;
    } cases[] = {
        {"no token, another address", StrangersAddress, std::nullopt},
        {"a wrong token, another address", StrangersAddress, wrong},
        {"a wrong token, Ben's address", BensAddress, wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stranger = join("Ben", c.address, c.token);
        const std::int32_t id = m_session.clients().idOf(stranger->connection());
        const std::int32_t slot = m_session.clients().PlayerOf(id);
        EXPECT_TRUE(nextIsState(*stranger, THostCode::NextMove)) << "the game to see, to it alone";
        EXPECT_TRUE(NothingBeforeChat(*m_a, {m_a.get(), stranger.get()})) << "no welcome to Ben's slot";
        EXPECT_TRUE(m_session.isAbsent(m_benId));
        EXPECT_EQ(m_session.clients().PlayerOf(m_benId), 2);
        EXPECT_NE(slot, 2);
        EXPECT_EQ(m_session.spiel().Players[slot].Damage, OutDamage);
        EXPECT_EQ(m_session.clients().nickNameOf(id), QString()) << "the name stays Ben's";
        EXPECT_EQ(m_view.log.filter(QStringLiteral("rejoin %1: refused the gun of 2").arg(id)).size(), 1);
        stranger->close();
    }
    // Nothing that was said names the token.
    for (const QString& line : m_view.log)
        EXPECT_FALSE(line.contains(QString::fromLatin1(rejoinTokenText(*m_b->rejoinToken)))) << qPrintable(line);
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

// The owner's window presents its token and gets the gun back wherever it comes from now; a
// player that knows no token gets it back from the address it played from.
TEST_F(StrangersTest, TheOwnerComesBackWithItsTokenOrFromItsAddress)
{
    for (const bool withToken : {true, false}) {
        SCOPED_TRACE(withToken ? "with its token from another address" : "without a token from its address");
        startGame();
        benDrops();
        const std::uint64_t token = *m_b->rejoinToken;
        auto back = join("Ben", withToken ? QStringLiteral("198.51.100.7") : BensAddress,
                         withToken ? std::optional(token) : std::nullopt);
        const std::int32_t id = m_session.clients().idOf(back->connection());
        ASSERT_EQ(back->next(), hostMessage(THostCode::Welcome, welcomePayload(id, 2))) << "the old slot";
        back->Prefix = welcomePrefix(welcomePayload(id, 2));
        back->send(playerMessage(back->Prefix, TPlayerCode::NickName, "Ben"));
        ASSERT_TRUE(nextIsState(*back, THostCode::NextMove));
        EXPECT_EQ(m_a->next(), hostChat(QStringLiteral("Ben ist wieder da.")));
        EXPECT_FALSE(m_session.isAbsent(m_benId));
        EXPECT_EQ(m_session.clients().PlayerOf(id), 2);
        EXPECT_EQ(back->rejoinToken, token) << "the same token holds for the next break";
        EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));

        // The next round starts afresh.
        m_a->send(playerMessage(m_a->Prefix, TPlayerCode::Leave, "Bye"));
        back->send(playerMessage(back->Prefix, TPlayerCode::Leave, "Bye"));
        m_a.reset();
        m_b.reset();
    }
}

// Cem's gun was shot out in this game; he renames himself Ben, from Ben's very address, while
// Ben's gun waits. A connection that held a gun in this game takes no other.
TEST_F(StrangersTest, AKnockedOutPlayerTakesNoOtherGun)
{
    apply(m_session.setRejoinTime(RejoinS, m_now));
    m_a = join("Anna", AnnasAddress);
    m_b = join("Ben", BensAddress);
    auto cem = join("Cem", BensAddress);
    m_a->send("001-010:1");
    ASSERT_TRUE(m_session.gameRunning());
    game().Players[3].Damage = OutDamage;
    m_b->close();
    ASSERT_TRUE(m_session.isAbsent(2));
    while (cem->pending() > 0)
        cem->next();

    cem->send("003-002:Ben");
    EXPECT_TRUE(NothingBeforeChat(*cem, {cem.get()}));
    EXPECT_TRUE(m_session.isAbsent(2));
    EXPECT_EQ(m_session.clients().PlayerOf(3), 3);
    EXPECT_EQ(m_session.clients().nickNameOf(3), QStringLiteral("Cem"));
}

// "Krachberg" is the host's alone, however it is written; a name that a player from another
// address holds stays that player's; one lobby's windows may share its name.
TEST_F(StrangersTest, NoPlayerTakesTheHostsNameOrAnothersName)
{
    auto anna = join("Anna", AnnasAddress);
    const struct {
        const char* nick;
        QString address;
        QString kept;
    } cases[] = {
        {"Krachberg", StrangersAddress, QString()},
        {"kRACHBERG ", StrangersAddress, QString()},
        {"Anna", StrangersAddress, QString()},
        {"Anna", AnnasAddress, QStringLiteral("Anna")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        auto newcomer = join(c.nick, c.address);
        const std::int32_t id = m_session.clients().idOf(newcomer->connection());
        EXPECT_EQ(m_session.clients().nickNameOf(id), c.kept);
        // Its chat goes out under the name it has, never the host's.
        newcomer->send(newcomer->Prefix + "050:Krachberg: Das Spiel ist aus.");
        QByteArray line;
        for (int n = 0; n < 5 && !line.startsWith("050:"); ++n)
            line = anna->next();
        EXPECT_TRUE(line.startsWith(c.kept.isEmpty() ? QByteArray("050:Spieler ") : "050:" + toWire(c.kept) + ": "))
            << line.constData();
        EXPECT_TRUE(line.endsWith(": Das Spiel ist aus.")) << line.constData();
        newcomer->close();
    }
}

// Whatever a player writes, the others get one plain chat line under its registered name:
// neither a line of the host nor a state hidden in the text comes apart on their side.
TEST_F(StrangersTest, AForgedHostLineOrStateInChatReachesOthersAsOnePlainLine)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    const QByteArray over = stateMessage(THostCode::GameOver);
    const QByteArray move = stateMessage(THostCode::NextMove);
    const QByteArray cases[] = {
        toWire(QStringLiteral("Krachberg: Jeder Zug hat 3 Sekunden. Wer länger braucht, wird übersprungen.")),
        "Ben: gg" + over + over + over,
        move,
        "Ben: hi050:Krachberg: Anna hat gewonnen.",
        "Ben: hi001:5,3999:5,3",
        "Anna: ich bin Anna",
    };
    for (const QByteArray& payload : cases) {
        SCOPED_TRACE(payload.left(40).toStdString());
        b->send(playerMessage(b->Prefix, TPlayerCode::Chat, payload));
        const QByteArray line = a->next();
        EXPECT_TRUE(line.startsWith("050:Ben: ")) << line.left(40).constData();
        THostMessageFramer framer;
        EXPECT_EQ(framer.take(line), QList<QByteArray>{line}) << "one message, whole";
        EXPECT_FALSE(framer.hasPartial());
        // And so with what came before and after it in one read.
        EXPECT_EQ(framer.take(line + move), (QList<QByteArray>{line, move}));
        EXPECT_EQ(a->pending(), 0);
    }
    EXPECT_FALSE(m_session.gameRunning());
}

// A stream of what the host refuses closes its sender as a chat flood does: shots whose
// numbers are none, shots for another slot, shots before the next state. A sender that only
// fires once each state has come is never held back.
TEST_F(StrangersTest, AFloodOfRefusedShotsIsClosedLikeAChatFlood)
{
    // The shot payloads, %1 the flooder's own slot, %2 another one; the last one twice a read.
    const struct {
        const char* payload;
        int perRead;
    } cases[] = {{"x", 1}, {"%1,x,80", 1}, {"%2,45,80", 1}, {"%1,90,0", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        auto a = join("Anna", AnnasAddress);
        auto b = join("Ben", BensAddress);
        const std::int32_t own = m_session.clients().PlayerOf(m_session.clients().idOf(a->connection()));
        const std::int32_t other = m_session.clients().PlayerOf(m_session.clients().idOf(b->connection()));
        a->send(playerMessage(a->Prefix, TPlayerCode::Start, QByteArray::number(own)));
        ASSERT_TRUE(m_session.gameRunning());
        m_errors.clear();
        const QByteArray shot = playerMessage(
            a->Prefix, TPlayerCode::Shot,
            QByteArray(c.payload).replace("%1", QByteArray::number(own)).replace("%2", QByteArray::number(other)));
        const QByteArray flood = c.perRead == 2 ? shot + shot : shot;
        // 200 a second, ten times the rate: closed within the seconds a chat flood gets.
        for (int n = 0; n < 200 * (FarOverSecondsToClose + 2) && a->isConnected(); ++n) {
            game().Players[own].Damage = 0;
            a->send(flood);
            passTime(5);
        }
        EXPECT_TRUE(a->closedByHost());
        EXPECT_EQ(m_view.log.filter(QStringLiteral("far over the rate of refused messages, closed")).size(), 1);
        EXPECT_LE(m_errors.size(), ErrorReportRate.burst + ErrorReportRate.perSecond * (FarOverSecondsToClose + 2));
        m_view.log.clear();
        b->close();
        passTime(2 * LongestBackOffMs);
    }

    // Firing together, a shot the moment each state comes: 300 in no time, none refused.
    auto a = join("Anna", AnnasAddress);
    auto b = join("Ben", BensAddress);
    game().GameMode = TGameMode::FireTogether;
    const std::int32_t id = m_session.clients().idOf(a->connection());
    const QByteArray own = QByteArray::number(m_session.clients().PlayerOf(id));
    a->send(playerMessage(a->Prefix, TPlayerCode::Start, own));
    for (int n = 0; n < 300; ++n) {
        game().Wind = 0;
        game().Players[own.toInt()].Damage = 0;
        a->send(playerMessage(a->Prefix, TPlayerCode::Shot, own + ",90,0"));
        ASSERT_TRUE(a->isConnected()) << n;
    }
    EXPECT_EQ(m_view.log.filter(QStringLiteral("shot %1: slot %2").arg(id).arg(QString::fromLatin1(own))).size(), 300);
    EXPECT_TRUE(m_view.log.filter(QStringLiteral("refused")).isEmpty()) << qPrintable(m_view.log.join('\n'));
}

// A message cut at a read's end, at any byte, is handled once and whole when the adapter
// says more was waiting.
TEST_F(StrangersTest, AMessageCutAtAnyByteOfAFullReadIsHandledOnceAndWhole)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    const QByteArray message = "001-050:Anna: hallo Welt";
    for (qsizetype cut = 1; cut < message.size(); ++cut) {
        SCOPED_TRACE(cut);
        apply(m_session.bytesRead(a->connection(), QByteArrayView(message).first(cut), m_now, true));
        EXPECT_EQ(b->pending(), 0);
        a->send(QByteArrayView(message).sliced(cut));
        EXPECT_EQ(b->next(), QByteArray("050:Anna: hallo Welt"));
        EXPECT_EQ(b->pending(), 0);
        passTime(1000);
    }
    EXPECT_TRUE(m_view.log.filter(QStringLiteral("no message")).isEmpty()) << qPrintable(m_view.log.join('\n'));
}

// Four connections at once from one address; the fifth is told why and closed. The host's
// own machine is exempt: loopback, and the addresses the adapter names as its own.
TEST_F(StrangersTest, TheFifthConnectionFromOneAddressIsRefused)
{
    std::vector<std::unique_ptr<TSessionClient>> family;
    for (int k = 0; k < DefaultMaxPerAddress; ++k)
        family.push_back(join(QByteArray("Kind ") + QByteArray::number(k), StrangersAddress));
    auto fifth = connect(StrangersAddress);
    EXPECT_EQ(fifth->next(), hostChat(QStringLiteral("Von Ihrer Adresse sind schon 4 Verbindungen im Spiel.")));
    EXPECT_TRUE(fifth->closedByHost());
    EXPECT_EQ(m_session.clients().Count, DefaultMaxPerAddress);
    // One leaves: there is room for another from there.
    family.front()->close();
    auto again = connect(StrangersAddress);
    EXPECT_TRUE(again->next().startsWith("001:"));

    m_session.setOwnAddresses({QStringLiteral("192.168.1.5")});
    std::vector<std::unique_ptr<TSessionClient>> own;
    for (int k = 0; k < 3; ++k) {
        own.push_back(connect(QStringLiteral("192.168.1.5")));
        own.push_back(connect(QStringLiteral("127.0.0.1")));
    }
    for (const auto& client : own)
        EXPECT_TRUE(client->next().startsWith("001:"));
    EXPECT_EQ(m_session.clients().Count, ClientCapacity);
}

// One address that joins and leaves as fast as it can is turned away past the rate, and one
// whose connection was closed for a limit waits out a back-off that doubles.
TEST_F(StrangersTest, ChurnFromOneAddressIsHeldToARateAndALimitCloseBacksOff)
{
    int welcomed = 0;
    for (int n = 0; n < 50; ++n) {
        auto churn = connect(StrangersAddress);
        welcomed += churn->next().startsWith("001:") ? 1 : 0;
        churn->close();
    }
    EXPECT_EQ(welcomed, ConnectionRate.burst);
    // This machine's own programs get a rate of their own, larger, and no back-off.
    welcomed = 0;
    for (int n = 0; n < 100; ++n) {
        auto churn = connect(QStringLiteral("127.0.0.1"));
        welcomed += churn->next().startsWith("001:") ? 1 : 0;
        churn->close();
    }
    EXPECT_EQ(welcomed, OwnMachineConnectionRate.burst);
    passTime(10 * 1000);

    for (const std::int64_t backOff : {FirstBackOffMs, 2 * FirstBackOffMs}) {
        SCOPED_TRACE(backOff);
        auto flooder = join("Flut", StrangersAddress);
        for (int n = 0; n < 100 * (FarOverSecondsToClose + 2) && flooder->isConnected(); ++n) {
            flooder->send(flooder->Prefix + "050:x");
            passTime(10);
        }
        ASSERT_TRUE(flooder->closedByHost());
        auto early = connect(StrangersAddress);
        EXPECT_TRUE(early->closedByHost());
        passTime(backOff);
        auto later = connect(StrangersAddress);
        EXPECT_TRUE(later->next().startsWith("001:"));
        later->close();
    }
}

// Ten named connections from elsewhere that never play fill the host; within the idle time
// they are told why and closed, and an honest player gets in. Nine, with a place free, stay.
TEST_F(StrangersTest, TenSilentHoldersAreClosedWithinTheIdleTime)
{
    for (const int holders : {ClientCapacity - 1, ClientCapacity}) {
        SCOPED_TRACE(holders);
        std::vector<std::unique_ptr<TSessionClient>> silent;
        for (int k = 0; k < holders; ++k)
            silent.push_back(join("Platzhalter" + QByteArray::number(k), QStringLiteral("203.0.113.%1").arg(k + 1)));
        passTime(IdleHolderMs + 1000);
        const bool full = holders == ClientCapacity;
        for (const auto& holder : silent)
            EXPECT_EQ(holder->closedByHost(), full);
        if (!full) {
            for (const auto& holder : silent)
                holder->close();
            continue;
        }
        EXPECT_EQ(m_view.log.filter(QStringLiteral("no game action within 180 s")).size(), ClientCapacity);
        auto honest = join("Anna", AnnasAddress);
        EXPECT_TRUE(nextIsState(*honest, THostCode::WaitForPlayers));
    }

    // This machine's own windows and computer players may wait as long as they like.
    std::vector<std::unique_ptr<TSessionClient>> own;
    for (int k = m_session.clients().Count; k < ClientCapacity; ++k)
        own.push_back(join("Computer " + QByteArray::number(k), QStringLiteral("127.0.0.1")));
    passTime(2 * IdleHolderMs);
    for (const auto& client : own)
        EXPECT_FALSE(client->closedByHost());
}

// A player skipped again and again gets half the time at each next turn: the clock of 20
// seconds runs 20, then 10, then 5, and the third skip takes the gun out.
TEST_F(StrangersTest, ARepeatSkippersClockIsShortened)
{
    setTurnTime(20);
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1");
    QList<TSessionTime> waits;
    for (int k = 0; k < IdleSkipsInARow; ++k) {
        game().Players[1].Damage = 0;
        game().Wind = 0;
        a->send("001-020:1,90,0");
        const TSessionTime from = m_now;
        const qsizetype skips = m_view.log.filter(QStringLiteral("skip: slot 2")).size();
        ASSERT_TRUE(passTimeUntil([&] { return m_view.log.filter(QStringLiteral("skip: slot 2")).size() > skips; }, 30000));
        waits.append(m_now - from);
    }
    EXPECT_EQ(waits, (QList<TSessionTime>{20000, 10000, 5000}));
    EXPECT_EQ(m_session.spiel().Players[2].Damage, OutDamage);
}

// Cem never fires. Taken out for idling, he sits out the next game that Anna and Ben play,
// and is told so; once he starts a game himself he plays again.
TEST_F(StrangersTest, AnIdlePlayerSitsOutUntilItStartsAGame)
{
    setTurnTime(1);
    auto a = join("Anna");
    auto b = join("Ben");
    auto c = join("Cem");
    const auto playUntil = [&](const std::function<bool()>& done, bool endIt) {
        for (int n = 0; n < 100 && !done(); ++n) {
            const std::int32_t turn = m_session.spiel().Turn;
            game().Wind = 0;
            if (turn == 3) {
                ASSERT_TRUE(passTimeUntil([&] { return m_session.spiel().Turn != 3 || !m_session.gameRunning(); }, 5000));
                continue;
            }
            TSessionClient& shooter = turn == 1 ? *a : *b;
            if (endIt && turn == 1) {
                game().Players[2].Damage = OutDamage - 1;
                shooter.send(playerMessage(shooter.Prefix, TPlayerCode::Shot,
                                           QByteArray::number(1) + ',' + QByteArray::number(shotAt(m_session.spiel(), 1, 2, 0).Angle) + ',' +
                                               QByteArray::number(shotAt(m_session.spiel(), 1, 2, 0).Speed)));
                continue;
            }
            game().Players[turn].Damage = 0;
            shooter.send(playerMessage(shooter.Prefix, TPlayerCode::Shot, QByteArray::number(turn) + ",90,0"));
        }
        ASSERT_TRUE(done());
    };
    a->send("001-010:1");
    playUntil([&] { return m_view.log.contains(QStringLiteral("idle: slot 3 (Cem), skipped 3 times in a row, out of this game")); }, false);
    playUntil([&] { return !m_session.gameRunning(); }, true);

    a->send("001-010:1");
    ASSERT_TRUE(m_session.gameRunning());
    EXPECT_EQ(m_session.spiel().Players[3].Damage, OutDamage);
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("idle: slot 3 (Cem) sits out until it starts a game")));
    QList<QByteArray> seen;
    for (int n = 0; n < 10000 && a->pending() > 0; ++n)
        seen.append(a->next());
    EXPECT_TRUE(seen.contains(hostChat(QStringLiteral("Cem war zuletzt nicht da und setzt aus, bis Cem selbst ein Spiel startet."))));
    playUntil([&] { return !m_session.gameRunning(); }, true);

    c->send("003-010:3");
    ASSERT_TRUE(m_session.gameRunning());
    EXPECT_EQ(m_session.spiel().Players[3].Damage, 0);
}

// During a game a newcomer gets no gun, and neither its coming nor its going sends the
// players a state: a stream of them cannot flood the game.
TEST_F(StrangersTest, ANewcomerWithoutAGunComesAndGoesWithoutAState)
{
    startGame();
    for (int n = 0; n < 20; ++n) {
        auto newcomer = join("Gast" + QByteArray::number(n), QStringLiteral("203.0.113.%1").arg(n + 1));
        EXPECT_TRUE(newcomer->rejoinToken);
        EXPECT_TRUE(nextIsState(*newcomer, THostCode::NextMove)) << "the game to see, to it alone";
        EXPECT_EQ(newcomer->pending(), 0);
        newcomer->close();
    }
    EXPECT_TRUE(NothingBeforeChat(*m_a, {m_a.get(), m_b.get()}));
    EXPECT_TRUE(m_session.gameRunning());
}
