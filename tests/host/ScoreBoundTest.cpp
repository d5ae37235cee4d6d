#include "host/Score.h"

#include "host/Clients.h"
#include "host/Limits.h"
#include "model/Spiel.h"
#include "protocol/Wire.h"

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

// A table of players without any connection: the score reads nick names and slots only.
class ScoreBound : public ::testing::Test {
protected:
    void join(const QString& nick)
    {
        const std::int32_t slot = m_spiel.AddPlayer();
        ASSERT_NE(slot, -1);
        const std::int32_t id = m_clients.Add(QStringLiteral("127.0.0.1"), nick, {}, slot);
        ASSERT_NE(id, -1);
    }
    void leave(const QString& nick)
    {
        for (std::int32_t k = 1; k <= m_clients.Count; ++k) {
            if (m_clients.Items[k].NickName != nick)
                continue;
            m_spiel.Players[m_clients.Items[k].PlayerNo].Active = false;
            m_clients.Remove(m_clients.Items[k].Id);
            return;
        }
        FAIL() << "no player " << nick.toStdString();
    }
    // A game that the player of that nick name wins.
    QString winBy(const QString& nick)
    {
        for (std::int32_t k = 1; k <= m_clients.Count; ++k) {
            const TClient& c = m_clients.Items[k];
            m_spiel.Players[c.PlayerNo].Damage = c.NickName == nick ? 0 : OutDamage;
        }
        return m_score.gameOver(m_spiel, m_clients);
    }

    TSpiel m_spiel;
    TCLients m_clients;
    TScore m_score;
};

} // namespace

// An evening of players who come and go under ever new names: the table never holds more
// than its bound, keeps the connected names whatever their wins, and the newest of the rest.
TEST_F(ScoreBound, ManyNickNamesKeepTheConnectedAndTheMostRecent)
{
    join(QStringLiteral("Anna"));
    for (int k = 0; k < 200; ++k) {
        const QString guest = QStringLiteral("Gast%1").arg(k);
        join(guest);
        winBy(guest);
        winBy(guest);
        leave(guest);
        ASSERT_LE(m_score.size(), MaxScoreNames);
    }
    EXPECT_EQ(m_score.size(), MaxScoreNames);
    // Anna never won but stays: she is connected.
    const QString line = winBy(QStringLiteral("Anna"));
    EXPECT_EQ(m_score.winsOf(QStringLiteral("Anna")), 1);
    EXPECT_TRUE(line.startsWith(QStringLiteral("Anna hat gewonnen. Siege: ")));
    // The newest guests are kept with their wins, the oldest are gone.
    EXPECT_EQ(m_score.winsOf(QStringLiteral("Gast199")), 2);
    EXPECT_EQ(m_score.winsOf(QStringLiteral("Gast%1").arg(200 - (MaxScoreNames - 1))), 2);
    EXPECT_EQ(m_score.winsOf(QStringLiteral("Gast%1").arg(200 - MaxScoreNames)), 0);
    EXPECT_EQ(m_score.winsOf(QStringLiteral("Gast0")), 0);

    // A name that fell off starts from nothing when it comes back.
    join(QStringLiteral("Gast0"));
    winBy(QStringLiteral("Gast0"));
    EXPECT_EQ(m_score.winsOf(QStringLiteral("Gast0")), 1);
    EXPECT_EQ(m_score.size(), MaxScoreNames);
}

// Ten players with nick names of full length, each with wins: the line stays under its
// bound, lists the most wins first and ends in "…" where names are left out.
TEST_F(ScoreBound, TheWinnerLineStaysUnderItsBound)
{
    QStringList nicks;
    for (int k = 0; k < ClientCapacity; ++k) {
        nicks.append(QString(MaxNickNameBytes - 1, QChar(0xe4)) + QChar('A' + k));
        join(nicks.last());
    }
    QString line;
    for (int k = 0; k < ClientCapacity; ++k)
        for (int win = 0; win <= k; ++win)
            line = winBy(nicks[k]);
    const QByteArray wire = toWire(line);
    EXPECT_LE(wire.size(), MaxScoreLineBytes);
    EXPECT_LT(MaxScoreLineBytes, MaxChatLineBytes);
    EXPECT_TRUE(line.endsWith(QStringLiteral(", \u2026"))) << line.toStdString();
    // The winner of the last game has the most wins and stands first.
    EXPECT_TRUE(line.startsWith(nicks[9] + QStringLiteral(" hat gewonnen. Siege: ") + nicks[9] + QStringLiteral(" 10, ") +
                                nicks[8] + QStringLiteral(" 9")));
    EXPECT_FALSE(line.contains(nicks[0]));
    // The score itself keeps them all.
    EXPECT_EQ(m_score.winsOf(nicks[0]), 1);
}

// A short table is written out whole, as before.
TEST_F(ScoreBound, AShortTableIsWhole)
{
    join(QStringLiteral("Anna"));
    join(QStringLiteral("Ben"));
    winBy(QStringLiteral("Ben"));
    EXPECT_EQ(winBy(QStringLiteral("Anna")), QStringLiteral("Anna hat gewonnen. Siege: Anna 1, Ben 1"));
}
