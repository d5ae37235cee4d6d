/*
 * Checks the text of the wind caption and how the battlefield drawing places that caption and the
 * last shot's path. The caption tests compare plain strings for given winds. The drawing tests set
 * flat ground and a few guns, give the game an image surface and then read its records of texts
 * and single pixels.
 */
#include "model/Locale.h"
#include "model/Spiel.h"
#include "model/WindCaption.h"
#include "tests/render/ImageSurface.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace krachberg {

// GoogleTest finds this through the argument's namespace, so it has to stand beside TShot and not
// in the test namespace.
inline void PrintTo(const TShot& shot, std::ostream* os)
{
    *os << "player " << shot.Player << ", angle " << shot.Angle << ", speed " << shot.Speed
        << ", wind " << shot.Wind;
}

} // namespace krachberg

namespace krachberg::test {
namespace {

std::string repeated(const std::string& s, int n)
{
    std::string all;
    for (int i = 0; i < n; ++i)
        all += s;
    return all;
}

TEST(WindCaption, ArrowsAndNumberFollowTheWind)
{
    const std::string r = "\u00bb";
    const std::string l = "\u00ab";
    // Wind counts in tenths and the sign picks the side of the arrows. There is one arrow for each
    // whole unit but at least one: 5 and 19 give one, 25 two, 205 twenty. Zero gets an arrow on
    // both sides and no decimals.
    const std::pair<int, std::string> cases[] = {
        {25, "Wind: 2.5 " + r + r},
        {-25, "Wind: " + l + l + " 2.5"},
        {5, "Wind: 0.5 " + r},
        {-5, "Wind: " + l + " 0.5"},
        {50, "Wind: 5.0 " + repeated(r, 5)},
        {-50, "Wind: " + repeated(l, 5) + " 5.0"},
        {0, "Wind: " + l + " 0 " + r},
        {3, "Wind: 0.3 " + r},
        {-9, "Wind: " + l + " 0.9"},
        {-10, "Wind: " + l + " 1.0"},
        {19, "Wind: 1.9 " + r},
        {205, "Wind: 20.5 " + repeated(r, 20)},
    };
    for (const auto& [wind, caption] : cases) {
        SCOPED_TRACE(wind);
        EXPECT_EQ(windCaption(wind), caption);
    }
}

class DecimalComma : public ::testing::Test {
protected:
    // The separator outlives the test, so the destructor puts the point back for the cases that
    // expect "2.5".
    DecimalComma() { setDecimalSeparator(","); }
    ~DecimalComma() override { setDecimalSeparator("."); }
};

TEST_F(DecimalComma, NumberTakesTheLocalesSeparator)
{
    EXPECT_EQ(windCaption(25), "Wind: 2,5 \u00bb\u00bb");
    EXPECT_EQ(windCaption(-50), "Wind: \u00ab\u00ab\u00ab\u00ab\u00ab 5,0");
    EXPECT_EQ(windCaption(0), "Wind: \u00ab 0 \u00bb");
}

// After the ground the fill colour is the deep band's green; the caption sets sky blue itself
// and keeps the view's font colour even where guns follow with white numbers.
TEST(Draw, WindCaptionStandsAtFiveTwentyFiveOnSkyBlue)
{
    TSpiel game;
    game.Heights.fill(150);
    game.Players[1] = TPlayerSlot{true, 100, 150, 90, 12};
    for (int wind : {-37, 0, 44}) {
        SCOPED_TRACE(wind);
        game.Wind = wind;
        TImageSurface surface(458, 272);
        // Differs from the default black, so the record shows that the caption uses the view's own
        // font colour.
        surface.ownFont = TColor{9, 9, 9};
        game.PaintBox = &surface;
        game.Draw(1);
        // front() on an empty vector is undefined, hence the assertion first. The caption must
        // also be the first text drawn.
        ASSERT_FALSE(surface.texts.empty());
        EXPECT_EQ(surface.texts.front(),
                  (TTextRecord{5, 25, windCaption(wind), TColor{9, 9, 9}, clSkyBlue}));
    }
}

// Flat ground at row 150 with guns in columns 100 and 40.
class LastShot : public ::testing::TestWithParam<TShot> {
protected:
    LastShot()
    {
        m_game.Heights.fill(150);
        m_game.Players[1] = TPlayerSlot{true, 100, 150, 90, 0};
        m_game.Players[2] = TPlayerSlot{true, 40, 150, 90, 0};
    }

    TSpiel m_game;
};

TEST_P(LastShot, IsReplottedLastExactlyAsTheFlightPathPlotsIt)
{
    m_game.LastShot = GetParam();
    TImageSurface drawn(458, 272);
    m_game.PaintBox = &drawn;
    m_game.Draw(1);

    TImageSurface path(458, 272);
    m_game.PaintBox = &path;
    m_game.DrawFlightPath(m_game.LastShot);

    ASSERT_FALSE(path.plotted.empty());
    // Compares order and repeats as well as positions, so the full drawing may set no single
    // pixels besides the path.
    EXPECT_EQ(drawn.plotted, path.plotted);
    // The records alone would not show a path that was painted over afterwards; the final pixels
    // do.
    for (const TPixelRecord& p : path.plotted)
        ASSERT_EQ(drawn.pixel(p.X, p.Y), SlotColours[m_game.LastShot.Player]);
}

// The vertical shot climbs through the turn banner, the high one out of the view and back, the
// windy one lands beside a gun.
INSTANTIATE_TEST_SUITE_P(Draw, LastShot,
                         ::testing::Values(MakeShot(1, 90, 100, 0), MakeShot(2, 60, 90, 0),
                                           MakeShot(2, 45, 25, 30), MakeShot(1, 135, 25, -40)),
                         [](const ::testing::TestParamInfo<TShot>& info) {
                             const TShot& s = info.param;
                             // Gives names such as Slot1Angle135Speed25WindMinus40, since a minus
                             // sign is not allowed there.
                             return "Slot" + caseNumber(s.Player) + "Angle" + caseNumber(s.Angle) + "Speed" +
                                    caseNumber(s.Speed) + "Wind" + caseNumber(s.Wind);
                         });

TEST(Draw, NoShotNoPath)
{
    TSpiel game;
    game.Heights.fill(150);
    game.Players[1] = TPlayerSlot{true, 100, 150, 90, 0};
    // Angle, speed and wind are those of a shot that does plot a path for player 1, so only the
    // player number can keep these from being drawn.
    for (const TShot& shot : {MakeShot(0, 90, 100, 0), MakeShot(-1, 90, 100, 0),
                              MakeShot(11, 90, 100, 0)}) {
        SCOPED_TRACE(shot.Player);
        game.LastShot = shot;
        TImageSurface surface(458, 272);
        game.PaintBox = &surface;
        game.Draw(1);
        EXPECT_TRUE(surface.plotted.empty());
    }
}

} // namespace
} // namespace krachberg::test
