// What one player may send: the host's guards against a player who acts out of turn, sends
// too much or too fast, or sits idle. Each refusal is quiet to the players and logged once
// per connection and kind.
#include "SessionFixture.h"

#include "host/Limits.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"

using namespace krachberg;

namespace {

constexpr int TurnByte = 240;

std::uint8_t turnOf(const QByteArray& message)
{
    return static_cast<std::uint8_t>(message.at(4 + TurnByte));
}

QByteArray hostChat(const QString& text)
{
    return hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: ") + text));
}

bool isState(const QByteArray& message, THostCode code)
{
    return message.size() == StateMessageLength && message.startsWith(codeText(code) + ':');
}

} // namespace

// Ben restarts the running game, Anna too, and Ben renames himself: the game goes on as it
// was, the new name is taken, nobody is invited to start. Each refusal is logged once.
TEST_F(HostTest, AStartOrANickNameDuringAGameChangesNothingOfTheGame)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:1");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));
    a->send("001-020:1,45,50");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));
    const QByteArray during = state();
    ASSERT_EQ(turnOf(hostMessage(THostCode{}, during)), 2);

    for (int k = 0; k < 3; ++k) {
        b->send("002-010:2");
        a->send("001-010:1");
    }
    b->send("002-001:Benjamin");
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()}));
    EXPECT_EQ(state(), during);
    EXPECT_TRUE(m_session.gameRunning());
    EXPECT_EQ(m_session.clients().Items[2].NickName, QStringLiteral("Benjamin"));
    EXPECT_EQ(m_view.Clients.last(), QStringLiteral("127.0.0.1: Benjamin"));
    EXPECT_EQ(m_view.log.filter(QStringLiteral("refused 2: start while a game runs")).size(), 1);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("refused 1: start while a game runs")).size(), 1);

    // Once the game is over, a nick name invites again and a start is taken.
    game().Players[2].Damage = 95;
    game().Wind = 0;
    b->send("002-020:2,90,0");
    ASSERT_TRUE(nextIsState(*a, THostCode::GameOver));
    ASSERT_TRUE(nextIsState(*b, THostCode::GameOver));
    EXPECT_TRUE(a->next().startsWith("050:Krachberg: Anna hat gewonnen."));
    EXPECT_TRUE(b->next().startsWith("050:Krachberg: Anna hat gewonnen."));
    b->send("002-001:Ben");
    EXPECT_TRUE(nextIsState(*a, THostCode::InviteToStart));
    EXPECT_TRUE(nextIsState(*b, THostCode::InviteToStart));
    b->send("002-010:2");
    EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
    EXPECT_TRUE(nextIsState(*b, THostCode::NextMove));
    EXPECT_EQ(m_session.spiel().Turn, 2);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

// Firing together, a slot fires once for each state the host sent it before its shot came: a
// second shot in the same read came before the state the first one brought.
TEST_F(HostTest, FiringTogetherASecondShotBeforeTheNextStateIsNotFired)
{
    game().GameMode = TGameMode::FireTogether;
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    a->send("001-010:0");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));

    a->send("001-020:1,45,50001-020:1,60,50001-020:1,70,50");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()}));
    EXPECT_EQ(m_session.spiel().LastShot.Angle, 45);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("refused 1: second shot before the next state")).size(), 1);

    // Ben's shot of the same state fires; so does Anna's next one, which came after it.
    b->send("002-020:2,135,50");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));
    a->send("001-020:1,30,50");
    ASSERT_TRUE(nextIsState(*a, THostCode::NextMove));
    ASSERT_TRUE(nextIsState(*b, THostCode::NextMove));
    EXPECT_EQ(m_session.spiel().LastShot.Angle, 30);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(HostTest, AnOverlongNickNameAndChatLineAreCut)
{
    auto a = join(QByteArray(100'000, 'N'));
    ASSERT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    const QString cutNick(MaxNickNameBytes, QLatin1Char('N'));
    EXPECT_EQ(m_session.clients().Items[1].NickName, cutNick);
    EXPECT_EQ(m_view.Clients, QStringList{QStringLiteral("127.0.0.1: ") + cutNick});
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("nick name 1: ") + cutNick));

    auto b = join("Ben");
    ASSERT_TRUE(nextIsState(*a, THostCode::InviteToStart));
    ASSERT_TRUE(nextIsState(*b, THostCode::InviteToStart));
    const QByteArray line = "Ben: " + QByteArray(1'000'000, '\xfc');
    b->send("002-050:" + line);
    const QByteArray relayed = "050:" + line.first(MaxChatLineBytes);
    EXPECT_EQ(a->next(), relayed);
    EXPECT_EQ(b->next(), relayed);
    // A line of the full length goes whole.
    const QByteArray full = line.first(MaxChatLineBytes);
    b->send("002-050:" + full);
    EXPECT_EQ(a->next(), "050:" + full);
    EXPECT_EQ(b->next(), "050:" + full);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("refused 2: chat line")).size(), 1);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("refused 1: nick name")).size(), 1);
}

// The second read of a long chat line is no message: dropped without an error. A stream of
// bytes without any header is closed once it passes the allowance and counts as a leave.
TEST_F(HostTest, BytesThatAreNoMessagesAreDroppedAndTooManyCloseTheConnection)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    b->send("002-050:Ben: a line in two reads, its fi");
    EXPECT_EQ(a->next(), QByteArray("050:Ben: a line in two reads, its fi"));
    EXPECT_EQ(b->next(), QByteArray("050:Ben: a line in two reads, its fi"));
    b->send("rst half and the rest");
    EXPECT_TRUE(NothingBeforeChat(*b, {a.get(), b.get()}));

    const QByteArray junk(4096, 'z');
    qint64 sent = 0;
    while (b->isConnected() && sent <= 2 * MaxNonMessageBytes) {
        b->send(junk);
        sent += junk.size();
    }
    EXPECT_TRUE(b->closedByHost());
    EXPECT_GT(sent, MaxNonMessageBytes - 21);
    EXPECT_LE(sent, MaxNonMessageBytes + junk.size());
    EXPECT_TRUE(nextIsState(*a, THostCode::WaitForPlayers));
    EXPECT_EQ(m_session.clients().Count, 1);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("refused 2: bytes that are no message")).size(), 1);
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("connection 2: more than %1 bytes that are no messages, closed")
                                        .arg(MaxNonMessageBytes)));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

TEST_F(HostTest, AChatFloodIsDroppedAboveTheRateAndAFlooderThatKeepsOnIsClosed)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    // Fifty lines at once: a burst goes through, the rest is dropped without a word.
    for (int k = 0; k < 50; ++k)
        b->send("002-050:Ben: " + QByteArray::number(k));
    for (int k = 0; k < ChatRate.burst; ++k)
        EXPECT_EQ(a->next(), "050:Ben: " + QByteArray::number(k));
    EXPECT_EQ(a->pending(), 0);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("refused 2: chat over")).size(), 1);

    // At the rate, every line goes through.
    passTime(2000);
    qsizetype before = a->pending();
    for (int k = 0; k < 20; ++k) {
        b->send("002-050:Ben: slow");
        passTime(1000 / ChatRate.perSecond);
    }
    EXPECT_EQ(a->pending() - before, 20);

    // A hundred lines a second for seconds on end: closed, and counted as a leave.
    TSessionTime flood = 0;
    for (; flood < 20'000 && b->isConnected(); flood += 10) {
        b->send("002-050:Ben: flood");
        passTime(10);
    }
    EXPECT_TRUE(b->closedByHost());
    EXPECT_GE(flood, (FarOverSecondsToClose - 1) * 1000);
    EXPECT_LE(flood, (FarOverSecondsToClose + 1) * 1000);
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("connection 2: far over the rate of chat, closed")));
    QByteArray last;
    while (a->pending() > 0)
        last = a->next();
    EXPECT_EQ(last, stateMessage(THostCode::WaitForPlayers));
    EXPECT_EQ(m_session.clients().Count, 1);
}

// Ben never fires. Skipped three times in a row, his gun is out: with Anna alone left in
// play, that ends the game. He stays and plays in the next game, where only a shot would have
// ended his row of skips.
TEST_F(HostTest, APlayerSkippedThreeTimesInARowIsOutOfTheGameAndPlaysTheNext)
{
    setTurnTime(1);
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    auto start = [&] {
        a->send("001-010:1");
        EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
        EXPECT_TRUE(a->next().startsWith("050:Krachberg: Jeder Zug"));
    };
    start();
    QList<QByteArray> seen;
    // Anna's shot lands on her own gun, which is mended before each one.
    auto annaFiresAndBenIsSkipped = [&] {
        game().Players[1].Damage = 0;
        game().Wind = 0;
        a->send("001-020:1,90,0");
        for (int n = 0; n < 20; ++n) {
            const QByteArray message = a->next();
            seen.append(message);
            if (isState(message, THostCode::GameOver) || (isState(message, THostCode::NextMove) && turnOf(message) == 1))
                return;
        }
        ADD_FAILURE() << "no turn came back to Anna";
    };
    for (int k = 0; k < IdleSkipsInARow - 1; ++k)
        annaFiresAndBenIsSkipped();
    EXPECT_TRUE(m_session.gameRunning());
    annaFiresAndBenIsSkipped();
    ASSERT_TRUE(isState(seen.last(), THostCode::GameOver));
    EXPECT_EQ(m_session.spiel().Players[2].Damage, OutDamage);
    const QByteArray out = hostChat(QStringLiteral("Ben hat dreimal nicht gefeuert und ist aus diesem Spiel; "
                                                   "im nächsten Spiel ist Ben wieder dabei."));
    EXPECT_EQ(a->next(), hostChat(QStringLiteral("Ben hat zu lange gebraucht und wird übersprungen.")));
    EXPECT_EQ(a->next(), out);
    EXPECT_TRUE(a->next().startsWith("050:Krachberg: Anna hat gewonnen."));
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_TRUE(b->isConnected());
    EXPECT_EQ(m_session.clients().Count, 2);

    // The next game: Ben is in, but a chat line is no shot: still without one, his first
    // skip takes him out again.
    start();
    EXPECT_EQ(m_session.spiel().Players[2].Damage, 0);
    b->send("002-050:Ben: bin wieder da");
    seen.clear();
    annaFiresAndBenIsSkipped();
    ASSERT_TRUE(isState(seen.last(), THostCode::GameOver));
    EXPECT_EQ(a->next(), hostChat(QStringLiteral("Ben hat zu lange gebraucht und wird übersprungen.")));
    EXPECT_EQ(a->next(), out);
    EXPECT_FALSE(m_session.gameRunning());
    EXPECT_EQ(m_view.log.filter(QStringLiteral("idle: slot 2")).size(), 2);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("; ")).toStdString();
}

// Fifty quick games in no time at all: every start that is taken goes through. Starts during a
// game, a hundred a second, close the connection within seconds.
TEST_F(HostTest, ATakenStartIsNeverHeldBackAndAStartFlooderIsClosed)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    for (int game = 0; game < 50; ++game) {
        a->send("001-010:1");
        ASSERT_TRUE(nextIsState(*a, THostCode::NextMove)) << "game " << game;
        this->game().Players[1].Damage = 95;
        this->game().Wind = 0;
        a->send("001-020:1,90,0");
        ASSERT_TRUE(nextIsState(*a, THostCode::GameOver)) << "game " << game;
        ASSERT_TRUE(a->next().startsWith("050:Krachberg: Ben hat gewonnen."));
    }
    EXPECT_EQ(m_session.score().winsOf(QStringLiteral("Ben")), 50);

    a->send("001-010:1");
    ASSERT_TRUE(m_session.gameRunning());
    TSessionTime flood = 0;
    for (; flood < 20'000 && b->isConnected(); flood += 10) {
        b->send("002-010:2");
        passTime(10);
    }
    EXPECT_TRUE(b->closedByHost());
    EXPECT_GE(flood, (FarOverSecondsToClose - 1) * 1000);
    EXPECT_LE(flood, (FarOverSecondsToClose + 1) * 1000);
    EXPECT_TRUE(m_view.log.contains(QStringLiteral("connection 2: far over the rate of starts, closed")));
    EXPECT_EQ(m_view.log.filter(QStringLiteral("refused 2: start while a game runs")).size(), 1);
}

// While no game runs, shots are fired all the same, but once a state as well: a read full of
// them fires one.
TEST_F(HostTest, WhileNoGameRunsAReadOfShotsFiresOne)
{
    std::unique_ptr<TSessionClient> a, b;
    joinTwo(a, b);
    QByteArray shots;
    for (int k = 0; k < 100; ++k)
        shots += "001-020:1," + QByteArray::number(10 + k) + ",50";
    a->send(shots);
    EXPECT_TRUE(nextIsState(*a, THostCode::NextMove));
    EXPECT_TRUE(nextIsState(*b, THostCode::NextMove));
    EXPECT_TRUE(NothingBeforeChat(*a, {a.get(), b.get()}));
    EXPECT_EQ(m_session.spiel().LastShot.Angle, 10);
    EXPECT_EQ(m_view.log.filter(QStringLiteral("shot 1: slot 1, angle")).size(), 1);
}
