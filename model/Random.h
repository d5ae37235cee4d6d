#pragma once

#include <cstdint>

namespace krachberg {

// The one pseudo-random generator of the process. It is seeded from the clock once at start;
// seedRandom makes landscapes and winds reproducible.
void seedRandom(std::uint32_t seed);

// An integer drawn uniformly from 0..n-1; 0 when n < 1.
std::int32_t Random(std::int32_t n);

} // namespace krachberg
