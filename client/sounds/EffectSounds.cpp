/*
 * Plays the player window's sounds through Qt. The constructor looks for an audio output once and
 * loads the effects only if there is one; otherwise play() returns at once, even if a device
 * appears later.
 */
#include "client/sounds/EffectSounds.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace krachberg {

namespace {

void ignoreMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Qt's audio layer tells the terminal when it finds no sound server; a game without sound
// just stays silent.
bool hasAudioOutput()
{
    // The message handler holds for the whole process, so the previous one goes back right after
    // the query.
    const QtMessageHandler previous = qInstallMessageHandler(ignoreMessage);
    const bool has = !QMediaDevices::audioOutputs().isEmpty();
    qInstallMessageHandler(previous);
    return has;
}

} // namespace

TEffectSounds::TEffectSounds(QObject* parent) : QObject(parent)
{
    if (!hasAudioOutput())
        return;
    m_silent = false;
    for (std::size_t i = 0; i < AllSounds.size(); ++i) {
        auto* effect = new QSoundEffect(this);
        effect->setSource(QUrl(QStringLiteral("qrc:/sounds/%1.wav").arg(QLatin1String(soundName(AllSounds[i])))));
        m_effects[i] = effect;
    }
}

TEffectSounds::~TEffectSounds() = default;

void TEffectSounds::play(TSound sound, float volume)
{
    if (m_silent)
        return;
    // AllSounds keeps the order of the enum, so a sound's value is also its index here.
    QSoundEffect* effect = m_effects[static_cast<std::size_t>(sound)];
    effect->setVolume(volume);
    effect->play();
}

} // namespace krachberg
