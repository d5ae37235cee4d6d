/*
 * Draws bounded integers from one shared Mersenne Twister, whose sequence reseeding restarts.
 */
#include "model/Random.h"

#include <chrono>
#include <random>

namespace krachberg {

namespace {

std::mt19937& generator()
{
    // Seeded on first use with the clock count's low 32 bits.
    static std::mt19937 generator(static_cast<std::uint32_t>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

} // namespace

void seedRandom(std::uint32_t seed)
{
    generator().seed(seed);
}

std::int32_t Random(std::int32_t n)
{
    // For n = 0 the bounds would be 0..-1, which the distribution forbids.
    if (n < 1)
        return 0;
    std::uniform_int_distribution<std::int32_t> draw(0, n - 1);
    return draw(generator());
}

} // namespace krachberg
