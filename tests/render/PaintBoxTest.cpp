/*
 * Draws on a small widget and reads its image back pixel by pixel, so that edges, clipping,
 * colours and text cells are compared exactly. The fixture's tests start from a cleared 40 by 30
 * box, and the pixel lists they compare share one order, row by row. The battlefield test does
 * without the fixture: it draws one game twice, on the widget and on a plain pixel surface, and
 * compares the two. The font tests check which family the system really supplies.
 */
#include "toolkit/PaintBox.h"

#include "model/Random.h"
#include "model/Spiel.h"
#include "tests/render/ImageSurface.h"
#include "toolkit/Fonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace krachberg::test {
namespace {

TColor colourAt(const QImage& image, int x, int y)
{
    const QRgb rgb = image.pixel(x, y);
    return TColor{static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                  static_cast<std::uint8_t>(qBlue(rgb))};
}

// The pixels of the image that have the colour, as a set of "x,y" in reading order.
std::vector<std::pair<int, int>> pixelsOf(const QImage& image, TColor colour)
{
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colourAt(image, x, y) == colour)
                found.emplace_back(x, y);
    return found;
}

// Right and bottom are exclusive, so (2, 3, 6, 5) gives columns 2 to 5 of rows 3 and 4, eight
// pixels. The order is that of pixelsOf, which lets the two vectors be compared directly; an empty
// or reversed rectangle gives an empty list.
std::vector<std::pair<int, int>> rectPixels(int left, int top, int right, int bottom)
{
    std::vector<std::pair<int, int>> all;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            all.emplace_back(x, y);
    return all;
}

class PaintBox : public ::testing::Test {
protected:
    PaintBox()
    {
        m_box.resize(40, 30);
        m_box.clear();
    }

    TPaintBox m_box;
};

TEST_F(PaintBox, FillsCoverLeftAndTopButNotRightAndBottom)
{
    m_box.setFillColour(clRed);
    m_box.fillRect(2, 3, 6, 5);
    EXPECT_EQ(pixelsOf(m_box.image(), clRed), rectPixels(2, 3, 6, 5));

    m_box.clear();
    m_box.setFillColour(clNavy);
    // Clipping must leave columns 0 to 2 of rows 0 and 1 here, and the last two columns and rows
    // of the next fill. The two fills after that have no width and a negative one, and must paint
    // nothing.
    m_box.fillRect(-5, -5, 3, 2);
    m_box.fillRect(38, 28, 100, 100);
    m_box.fillRect(10, 10, 10, 20);
    m_box.fillRect(10, 10, 5, 20);
    auto expected = rectPixels(0, 0, 3, 2);
    // Vectors compare element by element, so the corner's pixels go in row by row: both of row 28
    // before those of row 29.
    expected.emplace_back(38, 28);
    expected.emplace_back(39, 28);
    expected.emplace_back(38, 29);
    expected.emplace_back(39, 29);
    EXPECT_EQ(pixelsOf(m_box.image(), clNavy), expected);
}

TEST_F(PaintBox, FrameIsOnePixelOnTheOutermostColumnsAndRows)
{
    m_box.setFillColour(clOlive);
    // A frame of 5 by 4 pixels, then one a single column wide, whose left and right edges
    // coincide. The last two have no width and no height and must leave no pixel.
    m_box.frameRect(10, 10, 15, 14, clBlack);
    m_box.frameRect(20, 5, 21, 9, clBlack);
    m_box.frameRect(25, 5, 25, 9, clBlack);
    m_box.frameRect(30, 5, 34, 5, clBlack);
    std::vector<std::pair<int, int>> expected;
    for (const auto& p : rectPixels(10, 10, 15, 14))
        if (p.first == 10 || p.first == 14 || p.second == 10 || p.second == 13)
            expected.push_back(p);
    for (int y = 5; y < 9; ++y)
        expected.emplace_back(20, y);
    // The narrow frame starts at row 5 but was added after the one from row 10, so the list is put
    // back into pixelsOf's order, by row and then by column.
    std::sort(expected.begin(), expected.end(),
              [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    EXPECT_EQ(pixelsOf(m_box.image(), clBlack), expected);

    m_box.fillRect(0, 0, 1, 1);
    EXPECT_EQ(colourAt(m_box.image(), 0, 0), clOlive) << "a frame must leave the fill colour alone";
}

TEST_F(PaintBox, PixelsOutsideTheViewAreIgnored)
{
    // Column 40 and row 30 are the first past the edge. The last pair is the last pixel inside,
    // which shows that setPixel does draw.
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{40, 0},
                               std::pair{0, 30}, std::pair{39, 29}})
        m_box.setPixel(x, y, clFuchsia);
    EXPECT_EQ(pixelsOf(m_box.image(), clFuchsia), (std::vector<std::pair<int, int>>{{39, 29}}));
}

// The glyphs may only touch their cell, and the cell is exactly as large as the text measures.
TEST_F(PaintBox, TextFillsItsMeasuredCellAndDrawsGlyphsInTheFontColour)
{
    m_box.resize(120, 40);
    m_box.setFont(arialFont());
    m_box.clear();
    // The colours are set after clear(), because that resets both.
    m_box.setFillColour(clNavy);
    m_box.setFontColour(clWhite);
    const std::string text = "Sie sind: 100 \u00bb";
    m_box.textOut(3, 4, text);
    const int right = 3 + m_box.textWidth(text);
    const int bottom = 4 + m_box.textHeight(text);
    const QImage& image = m_box.image();
    int glyphPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const TColor c = colourAt(image, x, y);
            const bool inCell = x >= 3 && x < right && y >= 4 && y < bottom;
            if (!inCell) {
                ASSERT_EQ(c, clSkyBlue) << x << "," << y;
                continue;
            }
            // Two colours and nothing between them: a glyph edge blended by antialiasing would
            // fail here.
            ASSERT_TRUE(c == clNavy || c == clWhite) << x << "," << y;
            glyphPixels += c == clWhite;
        }
    // A cell filled with navy alone would pass the loop, so this makes sure that glyphs were
    // drawn.
    EXPECT_GT(glyphPixels, 20);
}

TEST_F(PaintBox, TextIsMeasuredAsUtf8InTheWidgetsFont)
{
    m_box.setFont(arialFont());
    const QFontMetrics metrics(arialFont());
    // Each of the two quotation marks is two bytes in UTF-8. Taken byte by byte, the text would
    // have two characters more and so another width.
    EXPECT_EQ(m_box.textWidth("Wind: \u00ab\u00ab 2.5"),
              metrics.horizontalAdvance(QString::fromUtf8("Wind: \u00ab\u00ab 2.5")));
    EXPECT_EQ(m_box.textWidth("\u00bb"), metrics.horizontalAdvance(QChar(0xBB)));
    EXPECT_EQ(m_box.textHeight("0"), metrics.height());
}

TEST_F(PaintBox, ClearPaintsTheBackgroundAndResetsFillAndFontColour)
{
    m_box.setFillColour(clRed);
    m_box.fillRect(0, 0, 40, 30);
    m_box.setFontColour(clWhite);
    m_box.clear();
    EXPECT_EQ(pixelsOf(m_box.image(), clSkyBlue).size(), 40u * 30u);
    // No colour is set after clear(), so this text shows the reset values: black glyphs, and a
    // cell that is not red.
    m_box.textOut(1, 1, "Am Zug");
    EXPECT_TRUE(pixelsOf(m_box.image(), clRed).empty());
    EXPECT_TRUE(pixelsOf(m_box.image(), clWhite).empty());
    EXPECT_FALSE(pixelsOf(m_box.image(), clBlack).empty());
}

TEST_F(PaintBox, ResizeStartsANewImageOfTheNewSize)
{
    m_box.setFillColour(clRed);
    m_box.fillRect(0, 0, 40, 30);
    m_box.resize(61, 17);
    EXPECT_EQ(m_box.Width(), 61);
    EXPECT_EQ(m_box.Height(), 17);
    EXPECT_EQ(m_box.image().size(), QSize(61, 17));
    EXPECT_EQ(pixelsOf(m_box.image(), clSkyBlue).size(), 61u * 17u);
}

TEST_F(PaintBox, RepaintShowsTheLastDrawing)
{
    m_box.resize(120, 80);
    m_box.show();
    m_box.setFillColour(clTeal);
    m_box.fillRect(10, 10, 50, 30);
    m_box.setPixel(100, 70, clRed);
    const QImage drawn = m_box.image();
    // QImages of different formats compare unequal, so the grabbed picture is converted first.
    EXPECT_EQ(m_box.grab().toImage().convertToFormat(QImage::Format_RGB32), drawn);
    m_box.hide();
    m_box.show();
    EXPECT_EQ(m_box.grab().toImage().convertToFormat(QImage::Format_RGB32), drawn);
}

// The whole battlefield on the widget against the plain pixel surface with the widget's text
// metrics: equal to the pixel, but for the glyphs inside the text cells.
TEST(PaintBoxDraw, BattlefieldMatchesThePixelSurface)
{
    TRandom generator(4711);
    TSpiel game;
    game.NewLandscape(generator);
    for (int j = 1; j <= 6; ++j)
        game.Players[j].Active = true;
    // One player out, one damaged and on turn, and a last shot, so that the comparison covers more
    // than untouched guns.
    game.Players[2].Damage = OutDamage;
    game.Players[3].Damage = 45;
    game.Turn = 3;
    game.LastShot = MakeShot(2, 60, 70, game.Wind);

    for (const auto& [width, height, ownPlayer] :
         {std::tuple{289, 161, 0}, std::tuple{458, 272, 3}, std::tuple{53, 59, 1}}) {
        SCOPED_TRACE(width);
        TPaintBox box;
        box.setFont(arialFont());
        box.resize(width, height);
        game.PaintBox = &box;
        game.Draw(ownPlayer);
        const QImage& image = box.image();

        TImageSurface reference(width, height);
        // Both drawings must size their text cells alike, so the surface borrows the box's
        // metrics, and needs them before Draw. The lambdas hold the box by reference, which works
        // while both live in the same pass of the loop.
        reference.MeasureWidth = [&](const std::string& s) { return box.textWidth(s); };
        reference.MeasureHeight = [&](const std::string& s) { return box.textHeight(s); };
        game.PaintBox = &reference;
        game.Draw(ownPlayer);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const TColor expected = reference.pixel(x, y);
                const TColor actual = colourAt(image, x, y);
                // Glyph shapes may differ within a text cell; a difference anywhere else ends the
                // test at its first pixel.
                if (reference.inText(x, y) && !(actual == expected))
                    continue;
                ASSERT_EQ(actual, expected) << x << "," << y;
            }
    }
}

TEST(Fonts, WindowFontsAreElevenPixelsAndMeasureLikeArial)
{
    const QFont liberation = fontByName({"Liberation Sans"}, 11);
    // QFontInfo tells the family really matched, where QFont repeats the one asked for. The
    // metrics below are compared with this font, so the test stops without it.
    ASSERT_EQ(QFontInfo(liberation).family(), "Liberation Sans") << "fonts-liberation missing";
    for (const QFont& font : {arialFont(), msSansSerifFont()}) {
        SCOPED_TRACE(font.family().toStdString());
        EXPECT_EQ(font.pixelSize(), 11);
        const QString family = QFontInfo(font).family();
        EXPECT_TRUE(family == "Arial" || family == "MS Sans Serif" || family == "Liberation Sans")
            << family.toStdString();
    }
    const QFontMetrics arial(arialFont());
    const QFontMetrics stand(liberation);
    EXPECT_EQ(arial.height(), stand.height());
    EXPECT_EQ(arial.horizontalAdvance("Am Zug ist: 100"), stand.horizontalAdvance("Am Zug ist: 100"));
}

TEST(Fonts, MissingFamilyFallsBackToTheNextOne)
{
    const QFont font = fontByName({"Krachberg No Such Face", "Liberation Sans"}, 11);
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(font).pixelSize(), 11);
}

} // namespace
} // namespace krachberg::test
