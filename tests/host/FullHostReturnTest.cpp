// A player whose connection dropped comes back to a full host: her waiting place lets her in
// beyond the ten, and nobody else.
#include "SessionFixture.h"

#include "host/Session.h"
#include "protocol/Messages.h"
#include "protocol/RejoinToken.h"
#include "protocol/Wire.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

using namespace krachberg;

namespace {

constexpr std::int32_t RejoinS = 90;
const QString StrangersAddress = QStringLiteral("203.0.113.5");

QByteArray hostChat(const QString& text)
{
    return hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: ") + text));
}

// What a full host sends a newcomer while a game runs, before it closes the connection.
const QByteArray FullHostWelcome = hostMessage(THostCode::WelcomeRunning, welcomePayload(-1, -1));

QString addressOf(std::size_t player)
{
    return QStringLiteral("192.168.1.%1").arg(10 + player);
}

// Ten players, each from an address of its own, in a take-turns game that the first started;
// the second, Ben in slot 2, has dropped and his gun waits RejoinS seconds.
class FullHostReturnTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        apply(m_session.setRejoinTime(RejoinS, m_now));
        for (std::size_t k = 0; k < ClientCapacity; ++k)
            m_players.push_back(join(k == 1 ? QByteArray("Ben") : "P" + QByteArray::number(k), addressOf(k)));
        for (const auto& player : m_players)
            while (player->pending() > 0)
                player->next();
        m_players[0]->send(playerMessage(m_players[0]->Prefix, TPlayerCode::Start, "1"));
        for (const auto& player : m_players)
            ASSERT_TRUE(nextIsState(*player, THostCode::NextMove));
        m_benId = m_session.clients().idOf(m_players[1]->connection());
        ASSERT_EQ(m_session.clients().PlayerOf(m_benId), 2);
        ASSERT_TRUE(m_players[1]->rejoinToken);
        m_benToken = *m_players[1]->rejoinToken;
        m_players[1]->close();
        othersGot(hostChat(QStringLiteral("Ben ist vorerst weg und kann innerhalb von 90 Sekunden zurückkommen.")));
        ASSERT_TRUE(m_session.isAbsent(m_benId));
        ASSERT_EQ(m_session.clients().Count, ClientCapacity);
    }

    // A new connection and the welcome it got; its prefix is set from that.
    std::unique_ptr<TSessionClient> arrive(const QString& address, QByteArray& welcome)
    {
        auto client = connect(address);
        welcome = client->next();
        client->Prefix = welcomePrefix(welcome.sliced(qMin<qsizetype>(4, welcome.size())));
        return client;
    }

    // Everybody there but Ben sends nothing more and got nothing more than `line` next.
    void othersGot(const QByteArray& line)
    {
        for (std::size_t k = 0; k < m_players.size(); ++k) {
            if (k == 1)
                continue;
            SCOPED_TRACE(k);
            EXPECT_EQ(m_players[k]->next(), line);
        }
    }

    std::vector<std::unique_ptr<TSessionClient>> m_players;
    std::int32_t m_benId = 0;
    std::uint64_t m_benToken = 0;
};

} // namespace

// Ben's window presents his token from anywhere, a player side that knows no token comes from
// his old address: either way the welcome names his waiting slot, which a player side answers
// with its name, and the gun, slot and token are his again, within the ten.
TEST_F(FullHostReturnTest, TheDroppedPlayerComesBackToAFullHost)
{
    // Without a token first: the address is the one he played from until the drop.
    for (const bool withToken : {false, true}) {
        SCOPED_TRACE(withToken ? "with its token from another address" : "without a token from its address");
        QByteArray welcome;
        auto back = arrive(withToken ? QStringLiteral("198.51.100.7") : addressOf(1), welcome);
        const std::int32_t id = m_session.clients().idOf(back->connection());
        ASSERT_GT(id, 0) << "registered beyond the ten";
        EXPECT_EQ(m_session.clients().Count, ClientCapacity + 1);
        EXPECT_EQ(welcome, hostMessage(THostCode::WelcomeRunning, welcomePayload(id, 2))) << "a welcome with a slot";
        if (withToken)
            back->send(playerMessage(back->Prefix, TPlayerCode::Chat, rejoinTokenLine(m_benToken)));
        back->send(playerMessage(back->Prefix, TPlayerCode::NickNameRunning, "Ben"));
        ASSERT_EQ(back->next(), hostMessage(THostCode::Welcome, welcomePayload(id, 2)));
        back->send(playerMessage(back->Prefix, TPlayerCode::NickName, "Ben"));
        ASSERT_TRUE(nextIsState(*back, THostCode::NextMove));
        othersGot(hostChat(QStringLiteral("Ben ist wieder da.")));
        EXPECT_FALSE(m_session.isAbsent(m_benId));
        EXPECT_EQ(m_session.clients().PlayerOf(id), 2);
        EXPECT_EQ(m_session.clients().Count, ClientCapacity);
        EXPECT_EQ(back->rejoinToken, m_benToken);
        EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));

        // His connection drops again; his gun waits again under the id he came back with.
        back->close();
        othersGot(hostChat(QStringLiteral("Ben ist vorerst weg und kann innerhalb von 90 Sekunden zurückkommen.")));
        m_benId = id;
        ASSERT_TRUE(m_session.isAbsent(m_benId));
    }
}

// Whoever is let in for Ben's place and does not prove to be Ben is told what a full host
// tells anyone and closed; until then it hears nothing of the game and says nothing to it. The
// gun still waits, and the place is free for Ben again.
TEST_F(FullHostReturnTest, AStrangerInTheWaitingPlaceGetsTheFullHostsAnswer)
{
    const struct {
        const char* name;
        QByteArray nick;
        std::optional<std::uint64_t> token;
        bool silent;
    } cases[] = {
        {"Ben's name without a token from another address", "Ben", std::nullopt, false},
        {"Ben's name with a wrong token", "Ben", m_benToken ^ 1, false},
        {"a name of its own", "Mallory", std::nullopt, false},
        {"no answer to the welcome", {}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray welcome;
        auto stranger = arrive(StrangersAddress, welcome);
        ASSERT_TRUE(welcome.startsWith("999:")) << welcome.constData();
        // The others talk meanwhile; none of it goes to the stranger.
        m_players[0]->send(playerMessage(m_players[0]->Prefix, TPlayerCode::Chat, "P0: hallo"));
        othersGot(hostMessage(THostCode::Chat, "P0: hallo"));
        if (c.silent) {
            ASSERT_TRUE(passTimeUntil([&] { return stranger->closedByHost(); }, WelcomeAnswerMs + 1000));
        } else {
            stranger->send(playerMessage(stranger->Prefix, TPlayerCode::Chat, "Mallory: hier bin ich"));
            if (c.token)
                stranger->send(playerMessage(stranger->Prefix, TPlayerCode::Chat, rejoinTokenLine(*c.token)));
            stranger->send(playerMessage(stranger->Prefix, TPlayerCode::NickNameRunning, c.nick));
        }
        EXPECT_EQ(stranger->next(), FullHostWelcome) << "nothing before it";
        EXPECT_TRUE(stranger->closedByHost());
        EXPECT_EQ(stranger->pending(), 0);
        EXPECT_TRUE(m_session.isAbsent(m_benId));
        EXPECT_EQ(m_session.clients().Count, ClientCapacity);
        EXPECT_TRUE(game().Players[2].Active);
        // Its chat line reached nobody: the next line anybody gets is this one.
        m_players[0]->send(playerMessage(m_players[0]->Prefix, TPlayerCode::Chat, "P0: weiter"));
        othersGot(hostMessage(THostCode::Chat, "P0: weiter"));
    }
    // Ben still finds his place.
    QByteArray welcome;
    auto back = arrive(StrangersAddress, welcome);
    back->send(playerMessage(back->Prefix, TPlayerCode::Chat, rejoinTokenLine(m_benToken)));
    back->send(playerMessage(back->Prefix, TPlayerCode::NickNameRunning, "Ben"));
    const std::int32_t id = m_session.clients().idOf(back->connection());
    EXPECT_EQ(back->next(), hostMessage(THostCode::Welcome, welcomePayload(id, 2)));
}

// One gun waits, so one connection is let in beyond the ten: while a stranger holds that
// place, the next newcomer, Ben even, is turned away at once as by any full host; it does not
// stay to answer.
TEST_F(FullHostReturnTest, TheEleventhEntryNeverLetsASecondNewcomerStay)
{
    // What a relay asks before it brings a player in.
    EXPECT_FALSE(m_session.slotFree());
    EXPECT_TRUE(m_session.placeToReturn());
    QByteArray welcome;
    auto first = arrive(StrangersAddress, welcome);
    ASSERT_GT(m_session.clients().idOf(first->connection()), 0);
    EXPECT_FALSE(m_session.placeToReturn());
    for (const QString& address : {QStringLiteral("203.0.113.6"), addressOf(1)}) {
        SCOPED_TRACE(address.toStdString());
        auto second = arrive(address, welcome);
        EXPECT_EQ(welcome, FullHostWelcome);
        EXPECT_TRUE(second->closedByHost());
        EXPECT_EQ(m_session.clients().Count, ClientCapacity + 1);
    }
}

// A player leaves while a newcomer waits in Ben's place: the slot that went free is a
// newcomer's as on any host with room, beside the one waiting beyond the ten.
TEST_F(FullHostReturnTest, ASlotFreedMeanwhileTakesTheNextNewcomer)
{
    QByteArray welcome;
    auto waiting = arrive(StrangersAddress, welcome);
    m_players[3]->send(playerMessage(m_players[3]->Prefix, TPlayerCode::Leave, "Bye"));
    ASSERT_FALSE(game().Players[4].Active);
    auto newcomer = arrive(QStringLiteral("203.0.113.6"), welcome);
    const std::int32_t id = m_session.clients().idOf(newcomer->connection());
    EXPECT_EQ(welcome, hostMessage(THostCode::WelcomeRunning, welcomePayload(id, 4)));
    EXPECT_EQ(m_session.clients().PlayerOf(id), 4);
    EXPECT_TRUE(game().Players[4].Active);
    EXPECT_EQ(m_session.clients().Count, ClientCapacity + 1);
    EXPECT_TRUE(newcomer->isConnected());
}

// Everybody there leaves while a newcomer waits in Ben's place: the game ends, no gun waits
// any more, and the newcomer is turned away too, with no state before that.
TEST_F(FullHostReturnTest, TheEndOfTheGameTurnsAWaitingNewcomerAway)
{
    QByteArray welcome;
    auto stranger = arrive(StrangersAddress, welcome);
    ASSERT_EQ(m_session.clients().Count, ClientCapacity + 1);
    for (std::size_t k = 0; k < m_players.size(); ++k)
        if (k != 1)
            m_players[k]->send(playerMessage(m_players[k]->Prefix, TPlayerCode::Leave, "Bye"));
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_EQ(stranger->next(), hostMessage(THostCode::Welcome, welcomePayload(-1, -1)));
    EXPECT_TRUE(stranger->closedByHost());
    EXPECT_EQ(m_session.clients().Count, 0);
    EXPECT_FALSE(m_session.isAbsent(m_benId));
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}
