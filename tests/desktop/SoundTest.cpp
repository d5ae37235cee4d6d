#include "tests/desktop/DesktopServers.h"
#include "tests/support/Wait.h"

#include "client/sounds/EffectSounds.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

// What the sound server plays now: `pactl list short sink-inputs`, one line a stream.
QString sinkInputs()
{
    QProcess pactl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), desktopServers().soundServer);
    pactl.setProcessEnvironment(env);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000))
        return {};
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

// The lobby's loudspeaker plays through the sound server the test started, whose only output
// is a null sink: while a sound plays the server has a stream of the program on that sink.
TEST(Sound, TheLoudspeakerPlaysThroughANullSink)
{
    if (desktopServers().soundServer.isEmpty())
        GTEST_SKIP() << desktopServers().noSound.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        GTEST_SKIP() << "pactl is not installed (tools/setup installs pulseaudio-utils)";
    ASSERT_EQ(sinkInputs().trimmed(), QString()) << "nothing plays before";

    TEffectSounds speaker;
    ASSERT_FALSE(speaker.isSilent()) << "the program found no audio output on the sound server";
    // Each try plays the longest sound again, until the server shows its stream.
    QString streams;
    EXPECT_TRUE(waitUntil(
        [&] {
            speaker.play(TSound::GameOver, 1.0F);
            streams = sinkInputs();
            return !streams.trimmed().isEmpty();
        },
        20000))
        << "the sound server never saw a stream";
    std::printf("sink inputs:\n%s", qPrintable(streams));
}

} // namespace
} // namespace krachberg::test
