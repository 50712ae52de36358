// The player's display widget with a real player: pictures land at their
// place with black bands, follow a resize, and the widget paints them.
#include "UiTestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <functional>

#include "player/FFPlayer.h"
#include "support/Fixtures.h"
#include "ui/FrameSinkWidget.h"
#include "ui/QtDispatcher.h"

namespace quorvia::test {
namespace {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}

bool IsBlack(QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20; }

TEST(FrameSinkWidget, ShowsThePictureInItsPlaceAndFollowsAResize)
{
    ui::TFrameSinkWidget widget;
    widget.resize(640, 360);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    TFFPlayer player(std::make_shared<ui::TQtDispatcher>());
    ASSERT_TRUE(player.AVLibLoaded() || player.LoadAVLib(""));
    ASSERT_TRUE(player.Open(FixturePath(Fixture::Mp4), &widget, false));
    EXPECT_EQ(player.ScreenWidth(), 640);
    EXPECT_EQ(player.ScreenHeight(), 360);
    ASSERT_TRUE(PumpUntil([&] { return widget.PicturesShown() > 3; }));

    // 4:3 on 16:9: black bands left and right of a 480x360 picture.
    QImage shown = widget.DisplayedImage();
    ASSERT_EQ(shown.size(), QSize(640, 360));
    EXPECT_TRUE(IsBlack(shown.pixel(40, 180)));
    EXPECT_TRUE(IsBlack(shown.pixel(600, 180)));
    EXPECT_FALSE(IsBlack(shown.pixel(100, 30)));  // testsrc2's coloured bars
    // What is painted is what was delivered.
    const QImage painted = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(IsBlack(painted.pixel(40, 180)));
    EXPECT_FALSE(IsBlack(painted.pixel(100, 30)));

    // Resized to 4:3 the picture fills the widget.
    widget.resize(320, 240);
    ASSERT_TRUE(PumpUntil([&] { return player.ScreenWidth() == 320; }));
    const int64_t before = widget.PicturesShown();
    ASSERT_TRUE(PumpUntil([&] { return widget.PicturesShown() > before + 2; }));
    shown = widget.DisplayedImage();
    ASSERT_EQ(shown.size(), QSize(320, 240));
    EXPECT_FALSE(IsBlack(shown.pixel(5, 30)));
    player.Stop(true);
}

TEST(FrameSinkWidget, ShowsTheWaveformOfASoundFile)
{
    ui::TFrameSinkWidget widget;
    widget.resize(320, 180);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    TFFPlayer player(std::make_shared<ui::TQtDispatcher>());
    ASSERT_TRUE(player.AVLibLoaded() || player.LoadAVLib(""));
    ASSERT_TRUE(player.Open(FixturePath(Fixture::Wav), &widget, false));
    ASSERT_TRUE(PumpUntil([&] {
        const QImage img = widget.DisplayedImage();
        for (int y = 0; y < img.height(); ++y)
            if (!IsBlack(img.pixel(160, y))) return true;
        return false;
    }));
    player.Stop(true);
}

}  // namespace
}  // namespace quorvia::test
