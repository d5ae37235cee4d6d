#include "model/Spiel.h"
#include "tests/render/ImageSurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace krachberg::test {
namespace {

// A run of equal pixels down one pixel column: the row it starts at and its colour.
struct TRun {
    int row = 0;
    TColor colour;

    friend bool operator==(const TRun&, const TRun&) = default;
};

void PrintTo(const TRun& run, std::ostream* os)
{
    *os << "row " << run.row << " ";
    krachberg::PrintTo(run.colour, os);
}

std::vector<TRun> runsDown(const TImageSurface& surface, int x, int fromRow)
{
    std::vector<TRun> runs;
    for (int y = fromRow; y < surface.Height(); ++y)
        if (runs.empty() || !(runs.back().colour == surface.pixel(x, y)))
            runs.push_back({y, surface.pixel(x, y)});
    return runs;
}

// No ground (every column at row 200), no guns, no turn banner, no shot: only what a test
// puts in shows up below the wind caption.
TSpiel bareField()
{
    TSpiel game;
    game.Heights.fill(200);
    game.Turn = 0;
    return game;
}

TImageSurface drawn(TSpiel game, int width, int height)
{
    TImageSurface surface(width, height);
    game.PaintBox = &surface;
    game.Draw(0);
    return surface;
}

struct TBandCase {
    const char* name;
    int width;
    int height;
    int column;
    int ground;
    std::vector<int> pixelColumns;
    std::vector<TRun> runs;
};

void PrintTo(const TBandCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColumnBands : public ::testing::TestWithParam<TBandCase> {};

TEST_P(ColumnBands, SoilRockSnowAndDeepBandStackInOrder)
{
    const TBandCase& c = GetParam();
    TSpiel game = bareField();
    game.Heights[c.column] = c.ground;
    const TImageSurface surface = drawn(game, c.width, c.height);
    for (int x : c.pixelColumns) {
        SCOPED_TRACE(x);
        EXPECT_EQ(runsDown(surface, x, 40), c.runs);
    }
    const int before = c.pixelColumns.front() - 1;
    const int after = c.pixelColumns.back() + 1;
    EXPECT_EQ(runsDown(surface, before, 40), (std::vector<TRun>{{40, clSkyBlue}}));
    EXPECT_EQ(runsDown(surface, after, 40), (std::vector<TRun>{{40, clSkyBlue}}));
}

INSTANTIATE_TEST_SUITE_P(
    Draw, ColumnBands,
    ::testing::Values(
        TBandCase{"HundredIn400x200", 400, 200, 50, 100, {100, 101},
                  {{40, clSkyBlue}, {100, clWhite}, {110, clGray}, {140, clMaroon}, {190, clGreen}}},
        TBandCase{"NoSnowAt150", 400, 200, 50, 150, {100, 101},
                  {{40, clSkyBlue}, {150, clGray}, {170, clMaroon}, {195, clGreen}}},
        TBandCase{"SnowTo154Point1At149", 400, 200, 50, 149, {100, 101},
                  {{40, clSkyBlue}, {149, clWhite}, {154, clGray}, {169, clMaroon}, {194, clGreen}}},
        TBandCase{"SnowTo154Point1In458x272", 458, 272, 50, 149, {114, 115},
                  {{40, clSkyBlue}, {202, clWhite}, {209, clGray}, {230, clMaroon}, {265, clGreen}}},
        // 8 + 192 * 0.9 comes out a hair below 180.8 with the extended 0.9, so the deep band
        // starts one row higher than with the exact tenth or the double 0.9.
        TBandCase{"DeepBandWithExtendedNineTenths", 400, 125, 50, 8, {100, 101},
                  {{40, clGray}, {53, clMaroon}, {112, clGreen}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Draw, GroundAt200DrawsNothingInTheUsualViews)
{
    for (const auto& [width, height] : {std::pair{289, 161}, std::pair{458, 272}}) {
        SCOPED_TRACE(height);
        const TImageSurface surface = drawn(bareField(), width, height);
        EXPECT_TRUE(surface.all(0, 40, width, height, clSkyBlue));
    }
}

// 53 / 200 * 200 falls just below 53: ground at row 200 shows in the last row.
TEST(Draw, GroundAt200ShowsInTheLastRowWhereTheMappingFallsShort)
{
    const TImageSurface surface = drawn(bareField(), 400, 53);
    EXPECT_TRUE(surface.all(0, 40, 400, 52, clSkyBlue));
    EXPECT_TRUE(surface.all(0, 52, 2, 53, clSkyBlue));
    EXPECT_TRUE(surface.all(2, 52, 400, 53, clGreen));
}

TEST(Draw, StripLeftOfColumnOneKeepsTheBackground)
{
    TSpiel game = bareField();
    game.Heights.fill(100);
    const TImageSurface surface = drawn(game, 458, 272);
    EXPECT_TRUE(surface.all(0, 40, 2, 272, clSkyBlue));
    EXPECT_EQ(surface.pixel(2, 271), clGreen);
    EXPECT_EQ(surface.pixel(457, 271), clGreen);
}

// Only column 200 has ground: it shows in the last pixel column where W / 200 * 200 falls just
// below W, and nowhere where it does not.
TEST(Draw, ColumnTwoHundredShowsOnlyWhereTheMappingFallsShort)
{
    const std::vector<TRun> ground{{40, clSkyBlue}, {100, clWhite}, {110, clGray},
                                   {140, clMaroon}, {190, clGreen}};
    const std::vector<TRun> sky{{40, clSkyBlue}};
    TSpiel game = bareField();
    game.Heights[200] = 100;
    for (int width : {53, 59, 105, 106}) {
        SCOPED_TRACE(width);
        const TImageSurface surface = drawn(game, width, 200);
        EXPECT_EQ(runsDown(surface, width - 1, 40), ground);
        EXPECT_EQ(runsDown(surface, width - 2, 40), sky);
    }
    for (int width : {289, 400, 458}) {
        SCOPED_TRACE(width);
        const TImageSurface surface = drawn(game, width, 200);
        EXPECT_TRUE(surface.all(0, 40, width, 200, clSkyBlue));
    }
}

} // namespace
} // namespace krachberg::test
