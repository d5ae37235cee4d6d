/*
 * Plays a whole game between two computer players on the model alone and keeps the host's messages
 * with their times. Nothing waits: time is a counter that grows by shotMs with each shot.
 * recordingBytes() then turns the messages into a file's bytes, the header first.
 */
#include "tests/support/RecordedGame.h"

#include "bot/Aim.h"
#include "model/Random.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"

#include <string>

namespace krachberg::test {

namespace {

QByteArray state(THostCode code, const TSpiel& spiel)
{
    // The view points into this string, which must live until hostMessage has returned.
    const std::string s = spiel.StateToString();
    return hostMessage(code, QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
}

QByteArray hostChat(const char* text)
{
    return hostMessage(THostCode::Chat, toWire(QStringLiteral("Krachberg: ") + QString::fromUtf8(text)));
}

} // namespace

TRecording playRecordedGame(std::uint32_t seed, std::int32_t level, std::int32_t maxShots, std::uint32_t shotMs)
{
    TRandom generator(seed);
    TSpiel host;
    host.NewLandscape(generator);
    host.AddPlayer();
    host.AddPlayer();
    host.Turn = 1;
    host.ResetRound();
    // One aimer for each player, with neighbouring seeds; slot 1 uses the first, slot 2 the
    // second.
    TAimer aimers[2] = {TAimer(level, seed), TAimer(level, seed + 1)};

    TRecording recording;
    std::uint32_t time = 0;
    recording.messages.push_back({time, state(THostCode::NextMove, host)});
    recording.messages.push_back({time, hostChat("Jeder hat 60 Sekunden für seinen Schuss.")});
    for (std::int32_t shots = 0; shots < maxShots; ++shots) {
        const std::int32_t player = host.Turn;
        const TShot aim = aimers[player - 1].aim(host, player);
        host.Fire(MakeShot(player, aim.Angle, aim.Speed, host.Wind));
        // Counted before recording, so at 900 ms the first shot's message carries 900 and the
        // second's 1800.
        time += shotMs;
        // Asked before NextTurn, so the final state is recorded as the shot left it.
        if (host.IsGameOver()) {
            recording.messages.push_back({time, state(THostCode::GameOver, host)});
            recording.messages.push_back({time, hostChat("Spieler hat gewonnen.")});
            break;
        }
        host.NextTurn(generator);
        recording.messages.push_back({time, state(THostCode::NextMove, host)});
    }
    return recording;
}

QByteArray recordingBytes(const TRecording& recording)
{
    QByteArray bytes = recordingHeader();
    for (const TRecordedMessage& m : recording.messages)
        bytes += recordEntry(m.timeMs, m.message);
    return bytes;
}

} // namespace krachberg::test
