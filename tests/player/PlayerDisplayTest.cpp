// The picture side: where a picture goes on the surface, the frame hook and
// the grab of the picture on screen.
#include <cstring>
#include <stdexcept>

#include "PlayerTestSupport.h"
#include "player/Playback.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

// A surface, a picture with its sample aspect, an aspect setting and the rectangle PictureRect
// must give, as left, top, width, height.
struct RectCase {
    const char* name;
    float aspect;
    int surfaceWidth, surfaceHeight, pictureWidth, pictureHeight;
    AVRational sar;
    TDisplayRect expected;
};
// Lets gtest name a case by its name in messages.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }


class PictureRectCases : public ::testing::TestWithParam<RectCase> {};

TEST_P(PictureRectCases, PlacesThePicture)
{
    const RectCase& c = GetParam();
    EXPECT_EQ(playback::PictureRect(c.aspect, c.surfaceWidth, c.surfaceHeight, c.pictureWidth, c.pictureHeight, c.sar),
              c.expected);
}

// Worked case: 320x240 is 4:3, so at full height 360 it is 480 wide, leaving (640-480)/2 = 80 on
// each side. For 2:1 on 640x480, full width gives height 320 at top (480-320)/2 = 80. For 720x576
// with 16:15 pixels, the width 720*16/15 = 768 against 576 is 4:3.
INSTANTIATE_TEST_SUITE_P(
    Aspects, PictureRectCases,
    ::testing::Values(
        // 4:3 with square pixels on 16:9: full height, free bands left and right.
        RectCase{"FromStreamPillarbox", 0, 640, 360, 320, 240, {1, 1}, {80, 0, 480, 360}},
        // Unknown sample aspect counts as square.
        RectCase{"UnknownSampleAspect", 0, 640, 360, 320, 240, {0, 1}, {80, 0, 480, 360}},
        // 16:9 on 4:3: full width, bands above and below.
        RectCase{"FromStreamLetterbox", 0, 320, 240, 640, 360, {1, 1}, {0, 30, 320, 180}},
        // Anamorphic: 720x576 with 16:15 pixels is 4:3.
        RectCase{"SampleAspect", 0, 640, 480, 720, 576, {16, 15}, {0, 0, 640, 480}},
        // Negative: the picture fills the surface.
        RectCase{"Fill", -1, 640, 360, 320, 240, {1, 1}, {0, 0, 640, 360}},
        // Forced 2:1.
        RectCase{"Forced", 2.0f, 640, 480, 320, 240, {1, 1}, {0, 80, 640, 320}}),
    [](const auto& info) { return std::string(info.param.name); });

// On a 640x360 sink the 4:3 clip is pillarboxed. It then fills the surface with -1, and with 2:1
// it is 640x320 at top (360-320)/2 = 20.
TEST_F(PlayerTest, AspectSettingsPlaceThePlayingPicture)
{
    TRecordingSink wide(640, 360);
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::FourByThree), &wide, false));
    ASSERT_TRUE(RunUntil([&] { return wide.Count() > 0; }));
    EXPECT_EQ(wide.Shown().back().Rect, (TDisplayRect{80, 0, 480, 360}));
    player->SetAspectRatio(-1);
    ASSERT_TRUE(RunUntil([&] { return wide.Shown().back().Rect == TDisplayRect{0, 0, 640, 360}; }));
    player->SetAspectRatio(2.0f);
    ASSERT_TRUE(RunUntil([&] { return wide.Shown().back().Rect == TDisplayRect{0, 20, 640, 320}; }));
    player->Stop(true);
}

TEST_F(PlayerTest, AResizedSinkGetsPicturesOfItsNewSizeAlsoWhenPaused)
{
    TRecordingSink resizable(320, 240);
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &resizable, false));
    ASSERT_TRUE(RunUntil([&] { return resizable.Count() > 2; }));
    player->Pause();
    ASSERT_NE(resizable.Listener(), nullptr);
    // The resize is reported through the listener the player put on the sink; a picture of the new
    // size must come even though play is paused.
    resizable.Listener()->SinkResized(640, 360);
    ASSERT_TRUE(RunUntil([&] { return resizable.Shown().back().SurfaceWidth == 640; }));
    EXPECT_EQ(resizable.Shown().back().Rect, (TDisplayRect{80, 0, 480, 360}));
    player->Stop(true);
    // Stop takes the player's listener off the sink.
    EXPECT_EQ(resizable.Listener(), nullptr);
}

// The hook gets the 160x120 picture and paints its top-left 16x16 white, so a bright corner on the
// sink shows the hook ran before display.
TEST_F(PlayerTest, TheHookPaintsIntoTheShownPicture)
{
    std::atomic<int> calls{0};
    std::atomic<int64_t> lastPts{-1};
    player->SetOnHook([&](TCustomPlayer*, BgrPicture& picture, int64_t pts) {
        ++calls;
        lastPts = pts;
        EXPECT_EQ(picture.Width(), 160);
        EXPECT_EQ(picture.Height(), 120);
        for (int y = 0; y < 16; ++y) std::memset(picture.ScanLine(y), 255, 16 * 3);
    });
    // Without Hook set the handler is not called.
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Flash), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 5; }));
    // Not called, because SetHook has not been switched on.
    EXPECT_EQ(calls, 0);
    EXPECT_LT(sink.Shown().back().CornerLuma, 40);  // black
    player->Stop(true);

    player->SetHook(true);
    sink.Clear();
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Flash), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 5; }));
    // Stopped before the checks because the handler captures calls and lastPts by reference.
    player->Stop(true);  // the handler uses this test's locals
    EXPECT_GT(calls, 5);
    for (const auto& s : sink.Shown()) EXPECT_GT(s.CornerLuma, 200);
    // The hook sees each picture before it is shown, so its last pts is at least that of the last
    // shown one.
    EXPECT_GE(lastPts, sink.Shown().back().Pts);
}

TEST_F(PlayerTest, AHookThatFailsLeavesThePictureAsDecodedAndIsLogged)
{
    LogCapture log(llDebug);
    player->SetHook(true);
    player->SetOnHook([](TCustomPlayer*, BgrPicture& picture, int64_t) {
        std::memset(picture.ScanLine(0), 255, 3);
        throw std::runtime_error("paint failed");
    });
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Flash), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 5; }));
    for (const auto& s : sink.Shown()) {
        // Dark pictures must keep a dark corner: the byte painted before the throw does not reach
        // the screen.
        if (s.MeanLuma < 128) {
            EXPECT_LT(s.CornerLuma, 40);
        }
    }
    // The failure is logged and playback goes on.
    EXPECT_TRUE(log.Has(llError, "Error occurs OnHook: paint failed"));
    EXPECT_TRUE(player->Playing());
}

TEST_F(PlayerTest, CurrentFrameIsThePictureOnScreenAtTheVideoSize)
{
    int64_t position = 0;
    // Before any playback the grab is empty and the position is -1.
    EXPECT_TRUE(player->CurrentFrame(&position).Empty());
    EXPECT_EQ(position, -1);
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Flash), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return player->CurrentPTS() > 1200000; }));
    player->Pause();
    // The seek is made while paused, and its picture must still be shown.
    player->Seek(0, true, 2000000);
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 0 && sink.Shown().back().Pts >= 2000000; }, 3s));
    const BgrPicture& frame = player->CurrentFrame(&position);
    EXPECT_EQ(frame.Width(), 160);
    EXPECT_EQ(frame.Height(), 120);
    EXPECT_EQ(position, sink.Shown().back().Pts);
    // At 2.0 s the white picture of that second is on screen.
    EXPECT_EQ(position, 2000000);
    // The middle pixel (row 60, column 80) of that white picture is bright.
    EXPECT_GT(frame.ScanLine(60)[3 * 80], 230);
}

}  // namespace
}  // namespace quorvia::test
