// Runs with QT_SCALE_FACTOR=2, as on a large screen: the windows scale as a whole, and the
// battlefield shows each of its pixels as a sharp 2 x 2 block.
#include "client/FormClient.h"
#include "lobby/FormServer.h"
#include "model/Random.h"
#include "toolkit/PaintBox.h"
#include "tests/support/ShotAt.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace krachberg {
namespace {

TEST(ScaledWindow, TheScaleFactorIsTwo)
{
    // A widget has no native window handle until it is shown, and its pixel ratio is settled by
    // the screen it appears on. The test therefore waits for exposure before reading it.
    TFormClient form;
    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.windowHandle() != nullptr && form.windowHandle()->isExposed(); }));
    EXPECT_EQ(form.devicePixelRatio(), 2.0);
}

TEST(ScaledWindow, BothWindowsAndTheirTextsScaleAsAWhole)
{
    TFormClient form;
    TFormServer lobby;
    form.show();
    lobby.show();
    for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&lobby)}) {
        SCOPED_TRACE(window->metaObject()->className());
        // The grab comes back in device pixels: a form of 458 x 443 gives a pixmap of 916 x 886,
        // whose device-independent size is 458 x 443 again.
        const QPixmap shown = window->grab();
        EXPECT_EQ(shown.size(), window->size() * 2) << "every pixel of the design is two on the screen";
        EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(window->size()));
    }
    EXPECT_EQ(form.size(), QSize(458, 443)) << "the design's size, in the desktop's scaled pixels";
    EXPECT_EQ(lobby.size(), QSize(306, 822))
        << "the design, the games on the LAN, the offer on the internet and the games there below";
}

TEST(ScaledWindow, TheBattlefieldShowsEachPixelAsASharpTwoByTwoBlock)
{
    TFormClient form;
    form.show();
    TRandom generator(4711);
    TSpiel game(form.Anzeige);
    game.NewLandscape(generator);
    for (int i = 0; i < 4; ++i)
        game.AddPlayer();
    game.LastShot = shotAt(game, 1, 3, 2);
    game.Draw(2);
    // RGB32 on both sides fixes the alpha, so that pixel() differs just where a colour does.
    const QImage exact = form.Anzeige->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(exact.size(), QSize(458, 272)) << "the model draws at the window's own size";

    const QImage shown = form.Anzeige->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(916, 544));
    int wrong = 0;
    // Battlefield pixel (457, 271) covers columns 914 and 915 and rows 542 and 543, so the loops
    // reach the last corner of the 916 x 544 grab. Counting gives one failure instead of up to
    // 498,304.
    for (int y = 0; y < exact.height(); ++y)
        for (int x = 0; x < exact.width(); ++x)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    wrong += shown.pixel(2 * x + dx, 2 * y + dy) != exact.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "no pixel blurred into its neighbours";
}

} // namespace
} // namespace krachberg

// The scale is the desktop's, set before the application starts.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing returns before QApplication exists, so it needs no platform plugin.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Qt reads these variables while the application is constructed; set later, they would have no
    // effect. A platform chosen by the caller is kept.
    qputenv("QT_SCALE_FACTOR", "2");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));
    // User settings go to a directory that is removed at the end, so stored choices neither
    // influence the windows nor get overwritten.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    return RUN_ALL_TESTS();
}
