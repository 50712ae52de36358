// The arithmetic of fitting a size: the rate left for the pictures, when no
// size is left, and the frame size advised for a picture starved of bits.
#include <gtest/gtest.h>

#include "jobs/TargetSize.h"

namespace quorvia {
namespace {

TEST(TargetSizeFit, RateLeftForThePictures)
{
    // 10 MB over 100 s, AAC at 128 kbit/s, MP4 (1 % its own): what is left
    // after an aim of 98 %, at 720p25.
    const auto fit = FitToSize(10, 100, 128000, "mp4", "libx264", 1280, 720, 25);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(static_cast<double>(fit->VideoBitRate), 10e6 * 8 * 0.99 * 0.98 / 100 - 128000, 1);
    EXPECT_NEAR(fit->BitsPerPixel, fit->VideoBitRate / (1280.0 * 720 * 25), 1e-9);
    // MPEG-TS spends more on its own packets; libvpx is given more for what
    // it leaves unused.
    EXPECT_LT(FitToSize(10, 100, 128000, "mpegts", "libx264", 0, 0, 0)->VideoBitRate, fit->VideoBitRate);
    EXPECT_GT(FitToSize(10, 100, 128000, "webm", "libvpx-vp9", 0, 0, 0)->VideoBitRate, fit->VideoBitRate);

    const struct {
        double Megabytes, Seconds;
    } none[] = {{0.1, 100}, {10, 0}, {0, 100}, {-5, 100}};
    for (const auto& c : none) EXPECT_FALSE(FitToSize(c.Megabytes, c.Seconds, 128000, "mp4", "libx264", 0, 0, 0));
}

TEST(TargetSizeFit, AdvisedFrameSizeKeepsThePictureWatchable)
{
    EXPECT_EQ(WatchableFrameSize(379000, 25, 1920, 1080), "640x360");
    EXPECT_EQ(WatchableFrameSize(379000, 25, 1440, 1080), "480x360");  // 4:3 stays 4:3
    EXPECT_EQ(WatchableFrameSize(3000000, 25, 1920, 1080), "1280x720");
    EXPECT_EQ(WatchableFrameSize(3000000, 25, 640, 360), "426x240");  // never larger than the source
    EXPECT_EQ(WatchableFrameSize(20000, 25, 1920, 1080), "");
}

TEST(TargetSizeFit, TwoPassesWhereTheEncoderKeepsStatistics)
{
    for (const char* codec : {"libx264", "libvpx-vp9", "mpeg4", "libxvid", "mpeg2video", "flv", "wmv2"})
        EXPECT_TRUE(TakesTwoPasses(codec)) << codec;
    for (const char* codec : {"libx265", "libsvtav1", "prores_ks", ""}) EXPECT_FALSE(TakesTwoPasses(codec)) << codec;
    EXPECT_EQ(ContainerVideoEncoder("flv"), "flv");
    EXPECT_EQ(ContainerVideoEncoder("no such muxer"), "");
}

}  // namespace
}  // namespace quorvia
