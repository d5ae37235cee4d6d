#pragma once

#include <cstdint>
#include <random>

namespace krachberg {

// The pseudo-random generator of one game: landscapes and winds. Whoever runs the game owns
// one and seeds it (the host from the clock, or from --seed); the same seed gives the same
// landscapes and winds, with no state shared across the process.
class TRandom {
public:
    explicit TRandom(std::uint32_t seed) : m_engine(seed) {}

    // An integer drawn uniformly from 0..n-1; 0 when n < 1.
    std::int32_t operator()(std::int32_t n);

private:
    std::mt19937 m_engine;
};

// A seed from the system clock, for a generator that need not repeat.
std::uint32_t clockSeed();

} // namespace krachberg
