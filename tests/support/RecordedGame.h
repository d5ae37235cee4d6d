#pragma once

#include "protocol/Recording.h"

#include <cstdint>

namespace krachberg::test {

// A take-turns game of two computer players, played on the model as the host plays it and
// recorded as the host records it: the start, then after each shot the next move or the game
// over, the host's chat line at the start and at the end, one shot every shotMs. It ends at
// the game over or after maxShots shots, whichever comes first. The same seed plays the same
// game.
TRecording playRecordedGame(std::uint32_t seed, std::int32_t level, std::int32_t maxShots,
                            std::uint32_t shotMs = 900);

// The bytes of a recording file.
QByteArray recordingBytes(const TRecording& recording);

} // namespace krachberg::test
