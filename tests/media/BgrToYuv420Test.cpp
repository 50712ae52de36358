// The fast BGR -> YUV420P conversion gives the scaler's own bytes, for every
// colour set-up the hook path uses, at sizes around the vector steps.
#include "media/BgrToYuv420.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "media/ScalerTestSupport.h"

using quorvia::TBgrToYuv420;

namespace {

using quorvia::FramePtr;
using quorvia::test::NewTestFrame;
using quorvia::test::TScaler;

// The scaler as the hook path sets it up: sliced, then the frame's matrix and range.
TScaler HookScaler(int width, int height, int space, int range)
{
    // Same-size BGR24 to YUV420P, so any difference found comes from the colour matrix and range
    // and not from resizing.
    return quorvia::test::SameSizeScaler(width, height, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P, space, range);
}

enum class TContent { Gradient, Noise, Flat };

// Writes only the packed BGR bytes of plane 0, so the frame must be BGR24; each row starts at its
// own linesize, not at width * 3.
void Paint(AVFrame* f, TContent content, uint32_t seed)
{
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < f->width; ++x) {
            for (int c = 0; c < 3; ++c) {
                uint8_t v = 0;
                switch (content) {
                case TContent::Gradient: v = static_cast<uint8_t>((x * (c + 1) + y * (3 - c)) & 255); break;
                case TContent::Noise:
                    // A linear congruential step; taking the top byte gives values that change
                    // from byte to byte, unlike the smooth gradient and the single colour of Flat.
                    seed = seed * 1664525u + 1013904223u;
                    v = static_cast<uint8_t>(seed >> 24);
                    break;
                case TContent::Flat: v = c == 1 ? 255 : 0; break;
                }
                row[3 * x + c] = v;
            }
        }
    }
}

// Compares only the visible samples and skips the padding up to linesize. The chroma planes are
// read at half width and half height, which fits the even sizes that Learn accepts.
int DifferingBytes(const AVFrame* a, const AVFrame* b)
{
    int differing = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? a->width / 2 : a->width;
        const int h = plane ? a->height / 2 : a->height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += a->data[plane][y * a->linesize[plane] + x] != b->data[plane][y * b->linesize[plane] + x];
    }
    return differing;
}

}  // namespace

TEST(BgrToYuv420, SameBytesAsTheScaler)
{
    struct TCase {
        int Width, Height, Space, Range;
    };
    // Every size is even, because Learn refuses odd ones. The small sizes are only a few pixels
    // apart, so the conversion meets different row widths and row counts.
    const TCase cases[] = {
        {1920, 1080, SWS_CS_DEFAULT, 0}, {1920, 1080, SWS_CS_ITU709, 0}, {1280, 720, SWS_CS_ITU709, 1},
        {720, 576, SWS_CS_BT2020, 0},    {720, 576, SWS_CS_FCC, 0},      {352, 288, SWS_CS_SMPTE240M, 0},
        {352, 288, SWS_CS_DEFAULT, 1},   {66, 6, SWS_CS_DEFAULT, 0},     {34, 4, SWS_CS_ITU709, 0},
        {18, 10, SWS_CS_DEFAULT, 0},     {1922, 1082, SWS_CS_ITU709, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " space " << c.Space << " range "
                                        << c.Range);
        TScaler scaler = HookScaler(c.Width, c.Height, c.Space, c.Range);
        ASSERT_TRUE(scaler);
        TBgrToYuv420 fast;
        // Convert is only tried after Learn has accepted the scaler. A false result stops this
        // case, because the converter has nothing to reproduce.
        ASSERT_TRUE(fast.Learn(scaler.get(), c.Width, c.Height));
        FramePtr source = NewTestFrame(AV_PIX_FMT_BGR24, c.Width, c.Height);
        FramePtr mine = NewTestFrame(AV_PIX_FMT_YUV420P, c.Width, c.Height);
        for (TContent content : {TContent::Gradient, TContent::Noise, TContent::Flat}) {
            Paint(source.get(), content, 7u + static_cast<uint32_t>(content));
            // A fresh frame for each content, so the scaler's output never carries bytes over from
            // the previous pattern.
            FramePtr theirs(av_frame_alloc());
            ASSERT_GE(sws_scale_frame(scaler.get(), theirs.get(), source.get()), 0);
            // The same output frame is reused for all three patterns. A byte that Convert fails to
            // rewrite would keep the previous pattern's value and show up as a difference.
            fast.Convert(source->data[0], source->linesize[0], mine.get());
            EXPECT_EQ(DifferingBytes(mine.get(), theirs.get()), 0) << "content " << static_cast<int>(content);
        }
    }
}

TEST(BgrToYuv420, RefusesWhatItCannotReproduce)
{
    // Odd sizes, too few rows, and no scaler: the caller keeps the scaler.
    for (auto [w, h] : {std::pair{1919, 1080}, std::pair{1920, 1079}, std::pair{64, 2}}) {
        TScaler scaler = HookScaler(w, h, SWS_CS_DEFAULT, 0);
        ASSERT_TRUE(scaler);
        TBgrToYuv420 fast;
        // 1919 and 1079 are odd, and 64x2 has too few rows. Learn must fail in each case, and
        // Ready must then stay false.
        EXPECT_FALSE(fast.Learn(scaler.get(), w, h)) << w << "x" << h;
        EXPECT_FALSE(fast.Ready());
    }
    TBgrToYuv420 fast;
    // This converter is used again after the failed Learn, so the size mismatch below is checked
    // on one that has already refused once.
    EXPECT_FALSE(fast.Learn(nullptr, 64, 64));
    // A scaler of another size than the one asked about.
    TScaler other = HookScaler(64, 64, SWS_CS_DEFAULT, 0);
    EXPECT_FALSE(fast.Learn(other.get(), 128, 64));
}
