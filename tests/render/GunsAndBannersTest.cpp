/*
 * Checks how TSpiel draws the guns, their damage numbers and the two banners at the top. A test
 * sets up m_game, calls draw with the number of the viewing player, and then looks at the pixels
 * and the recorded texts. Texts are recorded in drawing order: wind caption, damage numbers, own
 * banner, turn banner. That order matters because the font colour set for the numbers stays in
 * force for the banners after them.
 */
#include "model/Spiel.h"
#include "tests/render/ImageSurface.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>


namespace krachberg::test {
namespace {

// Differs from the white of the damage numbers, so a recorded text shows whether it was written in
// the view's own font colour.
constexpr TColor OwnFontColour{1, 2, 3};

// No ground and no shot; slots are placed by each test.
class GunsAndBanners : public ::testing::Test {
protected:
    GunsAndBanners() { m_game.Heights.fill(200); }

    // x is a field column and y the row of the gun's centre; the box reaches 5 to each side of
    // both. In the default view of 400 x 200 a column is two pixels wide and a row one pixel high.
    void place(int slot, int x, int y, int damage = 0)
    {
        m_game.Players[slot] = TPlayerSlot{true, x, y, 90, damage};
    }

    // Each call starts on a fresh surface, so pixels and texts of an earlier drawing are gone.
    // ownFont has to be set again before Draw for the same reason. The returned reference is to
    // m_surface, so its content changes with the next call.
    TImageSurface& draw(int ownPlayer, int width = 400, int height = 200)
    {
        m_surface = TImageSurface(width, height);
        m_surface.ownFont = OwnFontColour;
        m_game.PaintBox = &m_surface;
        m_game.Draw(ownPlayer);
        return m_surface;
    }

    // The texts of the last drawing.
    const std::vector<TTextRecord>& drawnTexts() const { return m_surface.texts; }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        for (const TTextRecord& t : drawnTexts())
            all.push_back(t.text);
        return all;
    }

    // Gives the first text equal to s, or null when it was not drawn, which tests also use to show
    // its absence. The pointer leads into the surface's list and must not be kept past the next
    // draw.
    const TTextRecord* text(const std::string& s) const
    {
        for (const TTextRecord& t : drawnTexts())
            if (t.text == s)
                return &t;
        return nullptr;
    }

    TSpiel m_game;
    // What the last draw drew on.
    TImageSurface m_surface{400, 200};
};

// right and bottom lie one past the box, as in all(). The frame is one pixel wide and the whole
// inside must have one colour; this also holds for banners with a caption, since the surface
// records texts without painting them into its pixels.
bool framed(const TImageSurface& s, int left, int top, int right, int bottom, TColor inside)
{
    return s.all(left, top, right, top + 1, clBlack) &&
           s.all(left, bottom - 1, right, bottom, clBlack) &&
           s.all(left, top, left + 1, bottom, clBlack) &&
           s.all(right - 1, top, right, bottom, clBlack) &&
           s.all(left + 1, top + 1, right - 1, bottom - 1, inside);
}

TEST_F(GunsAndBanners, GunBoxIsFilledInItsSlotColourInsideABlackFrame)
{
    m_game.Turn = 0;
    place(3, 100, 150);
    const TImageSurface& s = draw(0);
    // px(95) = 190, px(105) = 210, py(145) = 145, py(155) = 155.
    EXPECT_TRUE(framed(s, 190, 145, 210, 155, clPurple));
    // One-pixel strips along the four sides show that the box does not reach past its frame.
    EXPECT_TRUE(s.all(189, 140, 190, 160, clSkyBlue));
    EXPECT_TRUE(s.all(210, 140, 211, 160, clSkyBlue));
    EXPECT_TRUE(s.all(185, 144, 215, 145, clSkyBlue));
    EXPECT_TRUE(s.all(185, 155, 215, 156, clSkyBlue));
}

TEST_F(GunsAndBanners, EverySlotHasItsOwnColour)
{
    m_game.Turn = 0;
    // Slot j stands at column 20j - 5, so boxes 10 columns wide keep a gap of 10 between them;
    // slot 1 covers columns 10 to 20.
    for (int j = 1; j <= SlotCount; ++j)
        place(j, 20 * j - 5, 100);
    const TImageSurface& s = draw(0);
    for (int j = 1; j <= SlotCount; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(s.pixel(2 * (20 * j - 5), 100), SlotColours[j]);
    }
}

TEST_F(GunsAndBanners, FreeSlotDrawsNothing)
{
    m_game.Turn = 0;
    // The slot is free but has a position and damage, so that leftover values would show. The own
    // banner still appears, as it depends on the slot number and not on Active.
    m_game.Players[4] = TPlayerSlot{false, 100, 150, 90, 30};
    const TImageSurface& s = draw(4);
    EXPECT_TRUE(s.all(180, 40, 220, 170, clSkyBlue));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Wind: \u00ab 0 \u00bb", "Sie sind:"}));
}

TEST_F(GunsAndBanners, DamageNumbersStandCentredInWhiteOnTheSlotColour)
{
    m_game.Turn = 0;
    place(1, 100, 150, 0);
    place(2, 140, 150, 7);
    place(3, 60, 150, 100);
    place(5, 20, 150, 36);
    // The viewer's banner comes last and the wind caption first; both are left out of the numbers
    // compared below.
    draw(2);
    // Boxes 20 pixels wide from 2X - 10, rows 145..154; the stand-in font is 7 pixels a
    // character and 13 high, so every number's row is 145 + 5 - 6.
    const std::vector<TTextRecord> numbers(drawnTexts().begin() + 1, drawnTexts().end() - 1);
    // The numbers come in slot order, not from left to right. For "36" the box starts at 2 * 20 -
    // 10 = 30, its half width is 10 and the text's half width 7, which gives 33; a single digit
    // has half of 7 rounded down to 3.
    EXPECT_EQ(numbers, (std::vector<TTextRecord>{{197, 144, "0", clWhite, clRed},
                                                 {277, 144, "7", clWhite, clGreen},
                                                 {110, 144, "100", clWhite, clPurple},
                                                 {33, 144, "36", clWhite, clBlue}}));
}

// Odd box sizes: in 289 x 161, px(95) = 137, px(105) = 151, py(145) = 116, py(155) = 124.
TEST_F(GunsAndBanners, DamageNumbersCentreWithIntegerHalvesInAnOddView)
{
    m_game.Turn = 0;
    place(1, 100, 150, 100);
    draw(1, 289, 161);
    ASSERT_NE(text("100"), nullptr);
    // The box is 14 pixels wide and the text 21, so the number begins at 134, three pixels left of
    // the box. Halving each size on its own, 21 / 2 = 10 and 13 / 2 = 6, is what fixes the pixel.
    EXPECT_EQ(text("100")->X, 137 + 7 - 10);
    EXPECT_EQ(text("100")->Y, 116 + 4 - 6);
}

struct TBannerCase {
    int width;
    int OwnPlayer;
    int Turn;
};

// Takes WithParamInterface instead of TestWithParam because GunsAndBanners already derives from
// Test, and a second Test base would be ambiguous.
class Banners : public GunsAndBanners, public ::testing::WithParamInterface<TBannerCase> {};

TEST_P(Banners, OwnAndTurnBannersShareTheTopRowsInTheirColours)
{
    const auto [width, ownPlayer, turn] = GetParam();
    m_game.Turn = turn;
    const TImageSurface& s = draw(ownPlayer, width, 200);
    // With an odd width the right banner gets the extra pixel: 289 is split into 144 and 145.
    const int half = width / 2;
    EXPECT_TRUE(framed(s, 0, 0, half, 20, SlotColours[ownPlayer]));
    EXPECT_TRUE(framed(s, half, 0, width, 20, SlotColours[turn]));
    EXPECT_TRUE(s.all(0, 20, width, 21, clSkyBlue));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Wind: \u00ab 0 \u00bb", "Sie sind:", "Am Zug ist:"}));
    EXPECT_EQ(drawnTexts()[1],
              (TTextRecord{5, 1, "Sie sind:", OwnFontColour, SlotColours[ownPlayer]}));
    EXPECT_EQ(drawnTexts()[2],
              (TTextRecord{half + 5, 1, "Am Zug ist:", OwnFontColour, SlotColours[turn]}));
}

INSTANTIATE_TEST_SUITE_P(Draw, Banners,
                         ::testing::Values(TBannerCase{458, 2, 5}, TBannerCase{289, 7, 10},
                                           TBannerCase{400, 1, 1}),
                         [](const ::testing::TestParamInfo<TBannerCase>& info) {
                             const TBannerCase& c = info.param;
                             return "Width" + caseNumber(c.width) + "Own" + caseNumber(c.OwnPlayer) + "Turn" +
                                    caseNumber(c.Turn);
                         });

// A viewer number of 0 stands for no slot: the left half stays sky while the turn banner keeps its
// place on the right. As no number is written, its caption has the view's own font colour.
TEST_F(GunsAndBanners, HostViewHasNeitherNumbersNorOwnBanner)
{
    m_game.Turn = 2;
    place(1, 50, 150, 20);
    place(2, 150, 150, 40);
    const TImageSurface& s = draw(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Wind: \u00ab 0 \u00bb", "Am Zug ist:"}));
    EXPECT_EQ(text("Am Zug ist:")->font, OwnFontColour);
    EXPECT_TRUE(s.all(0, 0, 200, 20, clSkyBlue));
    EXPECT_TRUE(framed(s, 200, 0, 400, 20, clGreen));
    EXPECT_TRUE(framed(s, 90, 145, 110, 155, clRed));
}

TEST_F(GunsAndBanners, FireTogetherDrawsNoTurnBanner)
{
    // Every mode number but that of taking turns fires together.
    for (const std::int32_t mode : {1, 2, -1}) {
        SCOPED_TRACE(mode);
        m_game.GameMode = static_cast<TGameMode>(mode);
        // A valid slot number, so the missing banner can be due to the mode alone.
        m_game.Turn = 3;
        const TImageSurface& s = draw(1);
        EXPECT_EQ(text("Am Zug ist:"), nullptr);
        EXPECT_TRUE(s.all(200, 0, 400, 20, clSkyBlue));
    }
}

// Turn and OwnPlayer come from the state string and may hold any byte; only slot numbers
// have a colour.
TEST_F(GunsAndBanners, NumbersOutsideTheSlotsDrawNoBanner)
{
    place(1, 100, 150, 5);
    for (int turn : {0, -1, 11, 255}) {
        SCOPED_TRACE(turn);
        m_game.Turn = turn;
        // Viewer 11 has no banner but still sees the damage number, unlike viewer 0; the numbers
        // depend on the viewer not being 0, not on a valid slot.
        const TImageSurface& s = draw(11);
        EXPECT_EQ(texts(), (std::vector<std::string>{"Wind: \u00ab 0 \u00bb", "5"}));
        EXPECT_TRUE(s.all(0, 0, 400, 20, clSkyBlue));
    }
}

TEST_F(GunsAndBanners, BannerTextsTurnWhiteOnceADamageNumberWasWritten)
{
    m_game.Turn = 1;
    place(1, 100, 150);
    draw(1);
    EXPECT_EQ(text("0")->font, clWhite);
    EXPECT_EQ(text("Sie sind:")->font, clWhite);
    EXPECT_EQ(text("Am Zug ist:")->font, clWhite);
    // The wind caption is written before the first number and so keeps the view's colour.
    EXPECT_EQ(drawnTexts().front().font, OwnFontColour);
}

// The same surface draws again after the white numbers: clearing it brings its own font
// colour back.
TEST_F(GunsAndBanners, OwnBannerWithoutGunsUsesTheViewsFontColour)
{
    m_game.Turn = 0;
    // A surface of its own is needed because draw() would replace the surface between the two
    // drawings, and with it the white font left by the first.
    TImageSurface s(400, 200);
    s.ownFont = OwnFontColour;
    m_game.PaintBox = &s;
    place(1, 100, 150);
    m_game.Draw(1);
    m_game.Players[1].Active = false;
    // Cleared so that the indices below count the texts of the second drawing.
    s.texts.clear();
    m_game.Draw(1);
    ASSERT_EQ(s.texts.size(), 2u);
    EXPECT_EQ(s.texts[1], (TTextRecord{5, 1, "Sie sind:", OwnFontColour, clRed}));
}

} // namespace
} // namespace krachberg::test
