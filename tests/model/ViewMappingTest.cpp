#include "model/ViewMapping.h"

#include <gtest/gtest.h>

namespace krachberg::test {
namespace {

// The view's scale (pixels / 200) is taken first and in extended precision: 53 / 200 * 200
// falls just short of 53, where 53 * 200 / 200 would not, and double precision would put
// 58 / 200 * 100 on pixel 28 instead of 29.
TEST(ViewMapping, ScalesFirstInExtendedPrecisionAndTruncates)
{
    struct Case {
        std::int32_t pixels;
        float world;
        std::int32_t pixel;
    };
    const Case cases[] = {
        {200, 100.0f, 100},  {200, 199.99f, 199}, {400, 100.25f, 200}, {800, 145.0f, 580},
        {53, 200.0f, 52},    {106, 100.0f, 52},   {84, 150.0f, 62},    {105, 120.0f, 62},
        {58, 100.0f, 29},    {70, 180.0f, 63},    {29, 200.0f, -1},    {200, 200.0f, -1},
        {200, -0.5f, 0},     {200, -0.99f, 0},    {200, -1.0f, -1},    {200, -1e30f, -1},
        {200, 1e30f, -1},    {0, 100.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels, world " << c.world);
        EXPECT_EQ(viewPixel(c.pixels, c.world), c.pixel);
    }
}

} // namespace
} // namespace krachberg::test
