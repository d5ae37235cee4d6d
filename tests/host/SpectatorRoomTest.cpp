// The spectators' rules without a socket: who may watch, what a spectator may send and have
// queued, what a newcomer gets first, and the players' line on how many watch.
#include "ComingAndGoing.h"
#include "SessionFixture.h"

#include "host/SpectatorRoom.h"
#include "protocol/Messages.h"
#include "protocol/Recording.h"
#include "protocol/Wire.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

QByteArray address(char last)
{
    return QByteArray(15, '\0') + last;
}

QByteArray stateOf(THostCode code, char fill)
{
    return hostMessage(code, QByteArray(StateMessageLength - 4, fill));
}

std::vector<TRecordedMessage> messagesOf(const QByteArray& stream)
{
    const TRecordingRead read = readRecording(stream);
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_FALSE(read.recording.cut);
    return read.recording.messages;
}

} // namespace

TEST(SpectatorRoom, AdmitsUpToTheLimitAndPerAddressButLoopbackIsNotCounted)
{
    TSpectatorLimits limits;
    limits.maxSpectators = 6;
    limits.perAddress = 2;
    TSpectatorRoom room(limits);
    struct TCase {
        std::uint64_t id;
        char from;
        bool exempt;
        TSpectatorAdmission expected;
    };
    for (const TCase& c : {TCase{1, 'a', false, TSpectatorAdmission::Admitted},
                           TCase{2, 'a', false, TSpectatorAdmission::Admitted},
                           TCase{3, 'a', false, TSpectatorAdmission::AddressFull},
                           TCase{4, 'b', false, TSpectatorAdmission::Admitted},
                           TCase{5, 'l', true, TSpectatorAdmission::Admitted},
                           TCase{6, 'l', true, TSpectatorAdmission::Admitted},
                           TCase{7, 'l', true, TSpectatorAdmission::Admitted},
                           TCase{8, 'l', true, TSpectatorAdmission::Full},
                           TCase{9, 'c', false, TSpectatorAdmission::Full}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(room.admit(c.id, address(c.from), c.exempt), c.expected);
    }
    EXPECT_EQ(room.count(), 6);
    // A refused one was never in; a leave frees its place and its address's.
    room.leave(3);
    EXPECT_EQ(room.count(), 6);
    room.leave(1);
    EXPECT_EQ(room.admit(10, address('a'), false), TSpectatorAdmission::Admitted);
    room.leave(10);
    room.leave(10);
    EXPECT_EQ(room.count(), 5);
    EXPECT_EQ(room.admit(11, address('a'), false), TSpectatorAdmission::Admitted);
    EXPECT_EQ(room.admit(12, address('a'), false), TSpectatorAdmission::Full);
}

TEST(SpectatorRoom, ReadsNoMoreThanAHandshakeAndCapsTheQueue)
{
    TSpectatorRoom room;
    room.admit(1, address('a'), false);
    EXPECT_TRUE(room.takeRead(1, SpectatorHandshakeBytes - 1));
    EXPECT_TRUE(room.takeRead(1, 1));
    EXPECT_FALSE(room.takeRead(1, 1));
    EXPECT_FALSE(room.takeRead(2, 1)) << "nobody that was not admitted";
    EXPECT_TRUE(room.mayQueue(SpectatorSendCapBytes));
    EXPECT_FALSE(room.mayQueue(SpectatorSendCapBytes + 1));
}

// A newcomer starts from where the game is: the running game's messages so far, between
// games the last state that went to all, before any the state it is given; and from there
// on each record of the stream is what everybody else got.
TEST(SpectatorRoom, ANewcomerStartsFromTheGameAsItIs)
{
    TSpectatorLimits limits;
    // Room for the start and two more records of a state.
    limits.catchUpBytes = 3 * (8 + StateMessageLength);
    TSpectatorRoom room(limits);
    const QByteArray made = stateOf(THostCode::WaitForPlayers, 'm');
    EXPECT_EQ(messagesOf(room.catchUp(made)), (std::vector<TRecordedMessage>{{0, made}}));

    EXPECT_TRUE(room.sentToAll(100, hostMessage(THostCode::Welcome, "1,1")).isEmpty()) << "never to all";
    const QByteArray invite = stateOf(THostCode::InviteToStart, 'i');
    EXPECT_EQ(room.sentToAll(200, invite), recordEntry(200, invite));
    room.sentToAll(250, hostMessage(THostCode::Chat, "Anna: los"));
    EXPECT_EQ(messagesOf(room.catchUp(made)), (std::vector<TRecordedMessage>{{200, invite}}));

    room.gameStarted();
    const QByteArray start = stateOf(THostCode::NextMove, 's');
    const QByteArray line = hostMessage(THostCode::Chat, "Krachberg: 2 Zuschauer.");
    const QByteArray shot = stateOf(THostCode::NextMove, 't');
    room.sentToAll(300, start);
    room.sentToAll(300, line);
    room.sentToAll(1200, shot);
    EXPECT_EQ(messagesOf(room.catchUp(made)),
              (std::vector<TRecordedMessage>{{300, start}, {300, line}, {1200, shot}}));

    // A game too long to catch up with gives its last state alone.
    const QByteArray next = stateOf(THostCode::NextMove, 'u');
    room.sentToAll(2100, next);
    EXPECT_EQ(messagesOf(room.catchUp(made)), (std::vector<TRecordedMessage>{{2100, next}}));

    room.gameEnded();
    const QByteArray over = stateOf(THostCode::GameOver, 'o');
    // A clock that went back (it never does) still gives a stream that goes forward.
    EXPECT_EQ(room.sentToAll(2000, over), recordEntry(2100, over));
    EXPECT_EQ(messagesOf(room.catchUp(made)), (std::vector<TRecordedMessage>{{2100, over}}));
}

TEST(SpectatorRoom, ARefusedSpectatorIsToldWhyInTheStream)
{
    TSpectatorRoom room;
    for (const TSpectatorAdmission why : {TSpectatorAdmission::Full, TSpectatorAdmission::AddressFull}) {
        const std::vector<TRecordedMessage> told = messagesOf(room.refusal(why));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].message, hostLine(toWire(spectatorRefusalNotice(why))));
    }
    EXPECT_EQ(spectatorRefusalNotice(TSpectatorAdmission::Full), QStringLiteral("Kein Platz mehr für Zuschauer frei."));
}

TEST(SpectatorRoom, TheLogOfComingAndGoingIsRateLimitedAndSaysWhatItLeftOut)
{
    TSpectatorRoom room;
    int shown = 0;
    for (int k = 0; k < 100; ++k)
        shown += static_cast<int>(room.logLine(QStringLiteral("spectator %1 left").arg(k), 0).size());
    EXPECT_EQ(shown, SpectatorLogRate.burst);
    const QStringList later = room.logLine(QStringLiteral("spectator 100 left"), 1000);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0], QStringLiteral("spectators: %1 lines left out").arg(100 - SpectatorLogRate.burst));
    EXPECT_EQ(later[1], QStringLiteral("spectator 100 left"));
}

// The players hear how many watch once at each start, after the start's state, and not
// while nobody watches.
TEST_F(HostTest, EachStartTellsThePlayersHowManyWatch)
{
    for (const std::int32_t watching : {3, 0}) {
        SCOPED_TRACE(watching);
        std::unique_ptr<TSessionClient> a, b;
        joinTwo(a, b);
        m_session.setSpectatorCount(watching);
        const std::int32_t slot = m_session.clients().PlayerOf(a->Prefix.left(3).toInt());
        const TSessionOutput started =
            m_session.bytesRead(a->connection(), a->Prefix + "010:" + QByteArray::number(slot), m_now);
        ASSERT_TRUE(m_session.gameRunning());
        ASSERT_FALSE(started.toAll.empty());
        EXPECT_EQ(started.toAll[0].left(4), QByteArray("005:"));
        const auto lines = std::count_if(started.toAll.begin(), started.toAll.end(),
                                         [](const QByteArray& m) { return m.contains("Zuschauer"); });
        EXPECT_EQ(lines, watching > 0 ? 1 : 0);
        if (watching > 0) {
            EXPECT_EQ(started.toAll.back(), hostLine(toWire(QStringLiteral("3 Zuschauer."))));
        }
        apply(started);
        // Both leave: the game ends, and the next round begins with two new players.
        a->close();
        b->close();
        ASSERT_FALSE(m_session.gameRunning());
    }
}
