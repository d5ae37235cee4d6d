// Spectators of a real dedicated host: two computer players play three games while raw
// spectators and live windows watch; what each saw is the games the players were sent.
#include "client/FormReplay.h"
#include "protocol/Messages.h"
#include "protocol/Recording.h"
#include "protocol/RecordingStream.h"
#include "tests/support/Program.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/socket.h>

namespace krachberg {
namespace {

using test::TProgram;

constexpr int GamesMs = 120000;
constexpr int Games = 3;
// A newcomer to a running game sees where it stands within this.
constexpr int CatchUpMs = 1000;

// A spectator of our own: it keeps every byte of its stream and reads it as it comes.
struct TRawSpectator {
    QTcpSocket socket;
    QByteArray bytes;
    TRecordingStream stream;
    std::vector<TRecordedMessage> messages;
    bool closed = false;

    explicit TRawSpectator(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] {
            const QByteArray piece = socket.readAll();
            bytes += piece;
            for (TRecordedMessage& m : stream.feed(piece))
                messages.push_back(std::move(m));
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
};

quint16 spectatorPortOf(TProgram& host)
{
    const QString line = host.waitForLine(QStringLiteral("^spectators watch on TCP port \\d+"));
    return static_cast<quint16>(line.section(QLatin1Char(' '), 5, 5).toUInt());
}

std::vector<QByteArray> messageBytes(const std::vector<TRecordedMessage>& messages)
{
    std::vector<QByteArray> out;
    for (const TRecordedMessage& m : messages)
        out.push_back(m.message);
    return out;
}

// Whether the game's messages come in the stream one after the other, each byte as it was.
bool holdsGame(const std::vector<QByteArray>& stream, const std::vector<QByteArray>& game)
{
    if (game.empty() || stream.size() < game.size())
        return false;
    for (std::size_t at = 0; at + game.size() <= stream.size(); ++at)
        if (std::equal(game.begin(), game.end(), stream.begin() + static_cast<std::ptrdiff_t>(at)))
            return true;
    return false;
}

QByteArray lastStateOf(const std::vector<TRecordedMessage>& messages)
{
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->message.size() == StateMessageLength)
            return it->message;
    return {};
}

QByteArray shownState(const TFormReplay& window)
{
    return QByteArray::fromStdString(window.session().Spiel().StateToString());
}

} // namespace

TEST(SpectatorGame, TenSpectatorsSeeThreeGamesAsThePlayersWereSentThem)
{
    QTemporaryDir records;
    TProgram host({QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                   QStringLiteral("31"), QStringLiteral("--record"), records.path()});
    const quint16 port = host.listeningPort();
    ASSERT_NE(port, 0);
    const quint16 watchPort = spectatorPortOf(host);
    ASSERT_NE(watchPort, 0) << host.output().toStdString();

    // Nine of our own and a window, all there before the first game.
    std::vector<std::unique_ptr<TRawSpectator>> raw;
    for (int k = 0; k < 9; ++k)
        raw.push_back(std::make_unique<TRawSpectator>(watchPort));
    TFormReplay window(TLiveMode{}, QStringLiteral("127.0.0.1:%1").arg(watchPort));
    window.show();
    ASSERT_TRUE(host.waitForLine(QStringLiteral("\\(10 in all\\)")).size() > 0) << host.output().toStdString();
    EXPECT_TRUE(window.isLive());

    const QStringList botArgs{QStringLiteral("--bot"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                              QString::number(port), QStringLiteral("--delay"), QStringLiteral("200"),
                              QStringLiteral("--games"), QString::number(Games)};
    TProgram anna(botArgs + QStringList{QStringLiteral("--nick"), QStringLiteral("Anna"), QStringLiteral("--start")});
    TProgram ben(botArgs + QStringList{QStringLiteral("--nick"), QStringLiteral("Ben")});

    // A newcomer during the second game: its window shows where the game stands at once.
    ASSERT_TRUE(waitUntil([&] { return host.count(QRegularExpression(QStringLiteral("^start "))) >= 2; }, GamesMs))
        << host.output().toStdString();
    QElapsedTimer joined;
    joined.start();
    TFormReplay late(TLiveMode{}, QStringLiteral("127.0.0.1:%1").arg(watchPort));
    late.show();
    const bool caughtUp = waitUntil(
        [&] {
            const QByteArray now = lastStateOf(raw[0]->messages);
            return !now.isEmpty() && late.liveTimeline()->messagesSeen() > 0 && shownState(late) == now.mid(4);
        },
        CatchUpMs);
    EXPECT_TRUE(caughtUp) << "after " << joined.elapsed() << " ms";

    ASSERT_TRUE(anna.waitFinished(GamesMs)) << host.output().toStdString();
    ASSERT_TRUE(ben.waitFinished(GamesMs));
    EXPECT_EQ(anna.exitCode(), 0);
    // The players heard how many watched: ten at the first start.
    EXPECT_GE(host.count(QRegularExpression(QStringLiteral("^chat host: Krachberg: 10 Zuschauer\\.$"))), 1)
        << host.output().toStdString();

    // The players have gone and the host has told it; every spectator has it all.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& r : raw)
            if (r->messages.size() != raw[0]->messages.size())
                return false;
        return window.liveTimeline()->messagesSeen() == static_cast<std::int64_t>(raw[0]->messages.size());
    }));

    // The fifty-first is told there is no place and closed; the fifty before it stay.
    for (int k = 9; k < 48; ++k)
        raw.push_back(std::make_unique<TRawSpectator>(watchPort));
    // Each admitted one has its start (the log of so many at once is held to its rate).
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(raw.begin(), raw.end(), [](const auto& r) { return !r->messages.empty() && !r->closed; });
    }));
    TRawSpectator refused(watchPort);
    ASSERT_TRUE(waitUntil([&] { return refused.closed; }));
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].message, hostMessage(THostCode::Chat, "Krachberg: Kein Platz mehr f\xfcr Zuschauer frei."));

    // The three recorded games, each as the players were sent it, are in every stream.
    const QStringList files = QDir(records.path()).entryList({QStringLiteral("*.krb")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), Games);
    std::vector<std::vector<QByteArray>> games;
    for (const QString& file : files) {
        const TRecordingRead read = readRecordingFile(QDir(records.path()).filePath(file));
        ASSERT_TRUE(read.error.isEmpty());
        games.push_back(messageBytes(read.recording.messages));
    }
    for (std::size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const TRecordingRead whole = readRecording(raw[k]->bytes);
        ASSERT_TRUE(whole.error.isEmpty()) << whole.error.toStdString();
        EXPECT_FALSE(whole.recording.cut);
        EXPECT_EQ(whole.recording.messages, raw[k]->messages);
        for (const std::vector<QByteArray>& game : games)
            EXPECT_TRUE(holdsGame(messageBytes(whole.recording.messages), game));
    }

    // The window saw it all too, and keeps it as a recording that replays.
    QTemporaryDir saved;
    const QString file = saved.filePath(QStringLiteral("watched.krb"));
    QString why;
    ASSERT_TRUE(window.saveRecording(file, &why)) << why.toStdString();
    const TRecordingRead watched = readRecordingFile(file);
    ASSERT_TRUE(watched.error.isEmpty()) << watched.error.toStdString();
    for (const std::vector<QByteArray>& game : games)
        EXPECT_TRUE(holdsGame(messageBytes(watched.recording.messages), game));
    EXPECT_EQ(messageBytes(watched.recording.messages), messageBytes(raw[0]->messages));
    ASSERT_TRUE(waitUntil([&] { return shownState(window) == lastStateOf(raw[0]->messages).mid(4); }));

    // The host ends: the windows say so.
    ASSERT_TRUE(host.sendSignal(SIGTERM));
    ASSERT_TRUE(host.waitFinished());
    for (TFormReplay* w : {&window, &late}) {
        ASSERT_TRUE(waitUntil([w] { return w->liveEnded(); }));
        EXPECT_EQ(w->sb->currentMessage(), QStringLiteral("Das Spiel ist beendet."));
    }
    EXPECT_TRUE(waitUntil([&] { return raw[0]->closed; }));
}

} // namespace krachberg
