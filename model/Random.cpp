/*
 * Turns a seeded engine's output into bounded integers, and clock time into seeds.
 */
#include "model/Random.h"

#include <chrono>

namespace krachberg {

std::int32_t TRandom::operator()(std::int32_t n)
{
    // Returns without advancing the engine; the distribution requires 0 <= n - 1.
    if (n < 1)
        return 0;
    std::uniform_int_distribution<std::int32_t> draw(0, n - 1);
    return draw(m_engine);
}

std::uint32_t clockSeed()
{
    // The cast keeps the tick count's low 32 bits.
    return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

} // namespace krachberg
