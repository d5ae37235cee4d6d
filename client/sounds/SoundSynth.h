#pragma once

#include "client/Sound.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krachberg {

// The game's sounds are made here, from tones and noise with envelopes, when the game is
// built: nothing is recorded or downloaded.
inline constexpr int SoundSampleRate = 22050;

// One sound as 16-bit mono samples at SoundSampleRate; the same samples every time.
std::vector<std::int16_t> synthesize(TSound sound);

// A RIFF WAVE file of 16-bit mono samples at SoundSampleRate.
std::string waveFile(const std::vector<std::int16_t>& samples);

} // namespace krachberg
