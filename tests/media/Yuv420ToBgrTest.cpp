// The fast YUV420P -> BGR conversion gives the scaler's own bytes for every
// source matrix and range, and stands aside where it cannot.
#include "media/Yuv420ToBgr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "media/ScalerTestSupport.h"

using quorvia::TYuv420ToBgr;

namespace {

using quorvia::FramePtr;
using quorvia::test::NewTestFrame;
using quorvia::test::TScaler;

// The scaler as the bitmap converter sets it up: sliced, then the source's matrix and range.
TScaler BitmapScaler(int width, int height, int space, int range)
{
    // The YUV side is the source here, because SameSizeScaler treats any source other than BGR24
    // as YUV.
    return quorvia::test::SameSizeScaler(width, height, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, space, range);
}

// Fills the three planes of a YUV420P frame, with chroma at half width and height, rounded down.
// The fill is either a gradient of x, y and the plane index, or the top byte of a linear
// congruential generator started at seed. Example gradient: luma at x=10, y=2 is 10*1+3*2=16.
void Paint(AVFrame* f, bool noise, uint32_t seed)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? f->width / 2 : f->width;
        const int h = plane ? f->height / 2 : f->height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                f->data[plane][y * f->linesize[plane] + x] =
                    noise ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>((x * (plane + 1) + 3 * y) & 255);
            }
    }
}

// Counts rows whose width*3 BGR24 bytes differ, ignoring line padding; both frames must have a's
// size.
int DifferingRows(const AVFrame* a, const AVFrame* b)
{
    int rows = 0;
    for (int y = 0; y < a->height; ++y)
        rows += std::memcmp(a->data[0] + y * a->linesize[0], b->data[0] + y * b->linesize[0],
                            static_cast<size_t>(a->width) * 3) != 0;
    return rows;
}

}  // namespace

// For every listed matrix, range and size, both gradient and noise pictures must match the scaler
// byte for byte.
TEST(Yuv420ToBgr, SameBytesAsTheScaler)
{
    struct TCase {
        int Width, Height, Space, Range;
    };
    const TCase cases[] = {
        {1920, 1080, SWS_CS_DEFAULT, 0}, {1920, 1080, SWS_CS_ITU709, 0}, {1280, 720, SWS_CS_ITU709, 1},
        {720, 576, SWS_CS_BT2020, 0},    {720, 576, SWS_CS_FCC, 1},      {352, 288, SWS_CS_SMPTE240M, 0},
        {352, 288, SWS_CS_DEFAULT, 1},   {320, 240, SWS_CS_DEFAULT, 0},  {176, 144, SWS_CS_ITU709, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " space " << c.Space << " range "
                                        << c.Range);
        TScaler scaler = BitmapScaler(c.Width, c.Height, c.Space, c.Range);
        ASSERT_TRUE(scaler);
        TYuv420ToBgr fast;
        // Learn takes its set-up from the scaler and must accept all these sizes.
        ASSERT_TRUE(fast.Learn(scaler.get(), c.Width, c.Height));
        FramePtr source = NewTestFrame(AV_PIX_FMT_YUV420P, c.Width, c.Height);
        FramePtr mine = NewTestFrame(AV_PIX_FMT_BGR24, c.Width, c.Height);
        for (bool noise : {false, true}) {
            Paint(source.get(), noise, 11u);
            // A fresh frame each pass, left for sws_scale_frame to give buffers of its own.
            FramePtr theirs(av_frame_alloc());
            ASSERT_GE(sws_scale_frame(scaler.get(), theirs.get(), source.get()), 0);
            fast.Convert(source.get(), mine->data[0], mine->linesize[0]);
            EXPECT_EQ(DifferingRows(mine.get(), theirs.get()), 0) << (noise ? "noise" : "gradient");
        }
    }
}

// Sizes that are odd, small or not a multiple of common block widths; Learn may refuse any of
// them, but never give other bytes.
TEST(Yuv420ToBgr, StandsAsideWhereTheScalerDiffers)
{
    // Whatever it learns, it gives the scaler's bytes; where it cannot, it says so.
    for (auto [w, h] : {std::pair{34, 4}, std::pair{18, 10}, std::pair{1922, 1082}, std::pair{1919, 1080}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        TScaler scaler = BitmapScaler(w, h, SWS_CS_DEFAULT, 0);
        ASSERT_TRUE(scaler);
        TYuv420ToBgr fast;
        // A refusal must leave the converter not Ready, and nothing is compared.
        if (!fast.Learn(scaler.get(), w, h)) {
            EXPECT_FALSE(fast.Ready());
            continue;
        }
        FramePtr source = NewTestFrame(AV_PIX_FMT_YUV420P, w, h);
        FramePtr mine = NewTestFrame(AV_PIX_FMT_BGR24, w, h);
        Paint(source.get(), true, 5u);
        FramePtr theirs(av_frame_alloc());
        ASSERT_GE(sws_scale_frame(scaler.get(), theirs.get(), source.get()), 0);
        fast.Convert(source.get(), mine->data[0], mine->linesize[0]);
        EXPECT_EQ(DifferingRows(mine.get(), theirs.get()), 0);
    }
    TYuv420ToBgr fast;
    // No scaler at all, and a scaler made for another width, are both refused.
    EXPECT_FALSE(fast.Learn(nullptr, 64, 64));
    TScaler other = BitmapScaler(64, 64, SWS_CS_DEFAULT, 0);
    EXPECT_FALSE(fast.Learn(other.get(), 128, 64));
}
