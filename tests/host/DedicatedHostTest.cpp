/*
 * Runs the dedicated host as a process of its own and plays against it over TCP. Most tests start
 * it on port 0, so that the system picks a free port, and then ask the process which one it got.
 * What the host does is checked on the wire, in its log and in its exit status. Clients take
 * messages in the order they arrive, so a message left unread would shift each later expectation.
 */
#include "HostProcess.h"
#include "TestClient.h"

#include "protocol/Messages.h"
#include "tests/support/Wait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace krachberg;

namespace {

// Drops the three-digit code and the colon, so that offsets count from the first byte of the
// state. The message must have at least four bytes.
QByteArray payload(const QByteArray& message)
{
    return message.sliced(4);
}

} // namespace

TEST(DedicatedHost, ServesAGameAndLogsEachEvent)
{
    THostProcess host({"--port", "0", "--seed", "7"});
    const quint16 port = host.port();
    ASSERT_NE(port, 0);

    TTestClient a(port);
    EXPECT_EQ(a.next(), QByteArray("001:1,1"));
    a.send("001-001:Anna");
    // With one named player the state comes under code 002; the second name turns it into 003 for
    // both.
    const QByteArray waiting = a.next();
    EXPECT_TRUE(waiting.startsWith("002:"));
    EXPECT_EQ(waiting.size(), StateMessageLength);
    TTestClient b(port);
    EXPECT_EQ(b.next(), QByteArray("001:2,2"));
    b.send(QByteArray("002-001:J\xFCrgen"));
    EXPECT_TRUE(a.next().startsWith("003:"));
    EXPECT_TRUE(b.next().startsWith("003:"));
    a.send("001-010:1");
    EXPECT_TRUE(a.next().startsWith("005:"));
    EXPECT_TRUE(b.next().startsWith("005:"));
    // Without --turn-time the host gives 60 seconds a turn and says so after the start.
    const QByteArray announcement("050:Krachberg: Jeder Zug hat 60 Sekunden. Wer l\xE4nger braucht, wird \xFC" "bersprungen.");
    EXPECT_EQ(a.next(), announcement);
    EXPECT_EQ(b.next(), announcement);
    // Slot 1 fires at angle 60 with speed 75, the values the log line of the shot must repeat
    // below.
    a.send("001-020:1,60,75");
    EXPECT_TRUE(a.next().startsWith("005:"));
    EXPECT_TRUE(b.next().startsWith("005:"));
    // A break is no leave: by default Jürgen's gun waits 90 seconds, and his turn passes on.
    b.abort();
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and the c of the next word is one.
    EXPECT_EQ(a.next(), QByteArray("050:Krachberg: J\xFCrgen ist vorerst weg und kann innerhalb von 90 Sekunden "
                                   "zur\xFC" "ckkommen."));
    const QByteArray passed = a.next();
    EXPECT_TRUE(passed.startsWith("005:"));
    // Index 244 is the code and colon (4 bytes) plus byte 240 of the state, the slot whose turn it
    // is. Anna's shot had passed the turn to slot 2, so a 1 here shows that the break moved it on.
    EXPECT_EQ(passed.at(4 + 240), 1) << "Anna's turn again";
    EXPECT_EQ(a.next(), QByteArray("050:Krachberg: J\xFCrgen ist nicht da und wird \xFC" "bersprungen."));

    // The log reaches the test apart from the sockets, so each line is waited for even though its
    // message has already arrived.
    EXPECT_FALSE(host.waitForLine("^connection 1: slot 1, address 127\\.0\\.0\\.1$").isEmpty());
    EXPECT_FALSE(host.waitForLine("^nick name 1: Anna$").isEmpty());
    EXPECT_FALSE(host.waitForLine(QStringLiteral(u"^nick name 2: Jürgen$")).isEmpty());
    EXPECT_FALSE(host.waitForLine("^start 1: turn 1$").isEmpty());
    EXPECT_FALSE(host.waitForLine("^shot 1: slot 1, angle 60, speed 75, wind -?\\d+: came to rest at "
                                  "-?[\\d.]+,-?[\\d.]+ after \\d+ steps")
                     .isEmpty());
    EXPECT_FALSE(host.waitForLine("^next turn: slot 2, wind -?\\d+$").isEmpty());
    EXPECT_FALSE(host.waitForLine("^disconnect 2$").isEmpty());
    EXPECT_FALSE(host.waitForLine(QStringLiteral(u"^gone 2: slot 2 \\(Jürgen\\), its gun waits 90 s$")).isEmpty());
    EXPECT_FALSE(host.waitForLine(QStringLiteral(u"^skip: slot 2 \\(Jürgen\\), gone for now$")).isEmpty());

    ASSERT_TRUE(host.sendSignal(SIGTERM));
    ASSERT_TRUE(host.waitFinished());
    // A signal that the host did not handle would end it as a crash; a normal exit shows that it
    // shut down by itself.
    EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.process().exitCode(), 0);
    EXPECT_EQ(host.lines().last(), QString("stopped"));
}

TEST(DedicatedHost, TheSeedMakesTheLandscapeAndTheModeTheGame)
{
    QByteArray first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        THostProcess host({"--port", "0", "--seed", "12345", "--mode", "together"});
        TTestClient a(host.port());
        ASSERT_EQ(a.next(), QByteArray("001:1,1"));
        a.send("001-001:Anna");
        const QByteArray waiting = a.next();
        ASSERT_EQ(waiting.size(), StateMessageLength);
        EXPECT_EQ(static_cast<std::uint8_t>(payload(waiting).at(246)), 11) << "game mode 1";
        if (run == 0)
            first = waiting;
        // The first run compares the state with itself; the second proves that the same seed gives
        // the same bytes in a new process.
        EXPECT_EQ(waiting, first);
        a.send("001-010:1");
        const QByteArray started = a.next();
        // In this mode the turn byte stays 0 after the start, and the log says turn 0 to match.
        EXPECT_EQ(static_cast<std::uint8_t>(payload(started).at(240)), 0) << "nobody holds the turn";
        EXPECT_FALSE(host.waitForLine("^start 1: turn 0$").isEmpty());
    }
}

TEST(DedicatedHost, APlayersTextCannotBreakALogLine)
{
    THostProcess host({"--port", "0"});
    TTestClient a(host.port());
    ASSERT_EQ(a.next(), QByteArray("001:1,1"));
    // The line break tries to make the rest of the name look like a log entry of its own. Other
    // players get it unchanged, while the log puts one space for each break character, so \r\n
    // becomes two.
    a.send("001-001:Anna\nstart 9: turn 9");
    ASSERT_TRUE(a.next().startsWith("002:"));
    a.send("001-050:Anna: hi\r\ngame over");
    // The host puts the name it keeps in front.
    ASSERT_EQ(a.next(), QByteArray("050:Anna\nstart 9: turn 9: hi\r\ngame over"));
    EXPECT_FALSE(host.waitForLine("^nick name 1: Anna start 9: turn 9$").isEmpty());
    EXPECT_FALSE(host.waitForLine("^chat 1: Anna start 9: turn 9: hi  game over$").isEmpty());
    // These look for a whole line with exactly this text. They come after the waits above, since a
    // line that has not arrived yet would also count as absent.
    EXPECT_FALSE(host.lines().contains("start 9: turn 9"));
    EXPECT_FALSE(host.lines().contains("game over"));
}

TEST(DedicatedHost, EndsCleanlyOnSigintAndSigterm)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        THostProcess host({"--port", "0"});
        TTestClient a(host.port());
        // Waiting for the welcome makes sure that the host has accepted the connection before the
        // signal comes, so that its closing can be seen at the end.
        ASSERT_EQ(a.next(), QByteArray("001:1,1"));
        ASSERT_TRUE(host.sendSignal(signal));
        ASSERT_TRUE(host.waitFinished());
        EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.process().exitCode(), 0);
        EXPECT_TRUE(a.waitClosedByHost());
    }
}

TEST(DedicatedHost, APortInUseIsReportedWithStatus1)
{
    // Holds a port for the whole test, so that the host's attempt to listen on it must fail.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress(QHostAddress::LocalHost), 0));
    THostProcess host({"--port", QString::number(taken.serverPort())});
    ASSERT_TRUE(host.waitFinished());
    EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.process().exitCode(), 1);
    const QString error = QString::fromUtf8(host.process().readAllStandardError());
    EXPECT_TRUE(error.startsWith(QStringLiteral("krachberg: cannot listen on port %1: ")
                                     .arg(taken.serverPort())))
        << qPrintable(error);
    EXPECT_EQ(error.count('\n'), 1);
    EXPECT_TRUE(host.lines().isEmpty());
}
