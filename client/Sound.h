#pragma once

#include <array>
#include <cstdint>

namespace krachberg {

// The player window's sounds, each for one kind of event.
enum class TSound : std::int32_t {
    Shot,      // a shell leaves a gun
    Explosion, // it comes down
    Hit,       // and damages a gun
    OwnTurn,   // the player may fire
    Tick,      // one of the last seconds of the own turn
    Chat,      // a chat line
    GameOver,
};

inline constexpr std::array<TSound, 7> AllSounds{TSound::Shot,    TSound::Explosion, TSound::Hit,     TSound::OwnTurn,
                                                 TSound::Tick,    TSound::Chat,      TSound::GameOver};

// The name of a sound's file, without its folder and ".wav".
inline constexpr const char* soundName(TSound sound)
{
    switch (sound) {
    case TSound::Shot:
        return "shot";
    case TSound::Explosion:
        return "explosion";
    case TSound::Hit:
        return "hit";
    case TSound::OwnTurn:
        return "turn";
    case TSound::Tick:
        return "tick";
    case TSound::Chat:
        return "chat";
    case TSound::GameOver:
        return "gameover";
    }
    return "";
}

// Where the player window's sounds go: the loudspeaker in the lobby program, a recorder in
// the tests. The window plays nothing while it is muted, so a sink only hears what sounds.
class TSoundSink {
public:
    virtual ~TSoundSink() = default;

    // volume from 0 (silent) to 1 (full).
    virtual void play(TSound sound, float volume) = 0;
};

} // namespace krachberg
