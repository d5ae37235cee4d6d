#pragma once

#include "client/Sound.h"

#include <QObject>

#include <array>

class QSoundEffect;

namespace krachberg {

// The loudspeaker: each sound a QSoundEffect over the WAV file that the build made. Without an
// audio output when it is made it plays nothing and says nothing.
class TEffectSounds : public QObject, public TSoundSink {
    Q_OBJECT

public:
    explicit TEffectSounds(QObject* parent = nullptr);
    ~TEffectSounds() override;

    void play(TSound sound, float volume) override;
    bool isSilent() const { return m_silent; }

private:
    bool m_silent = true;
    std::array<QSoundEffect*, AllSounds.size()> m_effects{};
};

} // namespace krachberg
