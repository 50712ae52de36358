/*
 * Converts BGR24 pictures to YUV420P with row kernels that must give the same bytes as a given
 * swscale context. Learn reads the scaler's colour table and derives integer factors. It then
 * converts a test picture three ways (by swscale, by the plain kernel and by the vector kernel)
 * and records, for each pair of rows, which kernel matched swscale. Convert then applies that
 * choice pair by pair. Learn must succeed at the picture's size before Convert; after Reset,
 * Convert writes nothing.
 */
#include "media/BgrToYuv420.h"

#include <cstdlib>
#include <cstddef>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "media/BgrToYuvRows.h"
#include "media/ScalerProbe.h"
#include "media/SliceScaler.h"

namespace quorvia {

namespace {

// Rounds halves away from zero: 7/2 gives 4, and -7/2 gives -4.
int64_t RoundedDiv(int64_t a, int64_t b) { return (a >= 0) == (b >= 0) ? (a + b / 2) / b : (a - b / 2) / b; }

// Every byte value in every channel, and the corners of the colour cube
// every fifth pair, so that the learning sees the extremes as well.
void FillTestPicture(AVFrame* f)
{
    // A fixed seed for a xorshift generator, so every Learn sees the same test picture.
    uint32_t state = 0x9e3779b9u;
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < 3 * f->width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[x] = static_cast<uint8_t>(state >> 24);
        }
        // In rows where (y/2)%5 is 0, the first 64 pixels are overwritten with cube corners. Bit c
        // of (x+y)%8 sets channel c to 255; for example, 5 sets B and R and leaves G at 0.
        if ((y / 2) % 5 == 0) {
            for (int x = 0; x < f->width && x < 64; ++x) {
                const int corner = (x + y) % 8;
                for (int c = 0; c < 3; ++c) row[3 * x + c] = (corner >> c) & 1 ? 255 : 0;
            }
        }
    }
}

// Factors whose weighed sums the vector kernel keeps within 16 bits.
bool WithinRange(const TRgbToYuvFactors& k)
{
    const auto fits = [](int r, int g, int b) { return std::abs(r) + std::abs(g) + std::abs(b) < 32768; };
    return fits(k.Ry, k.Gy, k.By) && fits(k.Ru, k.Gu, k.Bu) && fits(k.Rv, k.Gv, k.Bv);
}

bool RowsEqual(const AVFrame* a, const AVFrame* b, int plane, int row, int bytes)
{
    return std::memcmp(a->data[plane] + static_cast<ptrdiff_t>(row) * a->linesize[plane],
                       b->data[plane] + static_cast<ptrdiff_t>(row) * b->linesize[plane],
                       static_cast<size_t>(bytes)) == 0;
}

bool PairEqual(const AVFrame* a, const AVFrame* b, int pair, int width)
{
    // A pair matches when its two luma rows and its one U row and one V row (at half width) all
    // match.
    return RowsEqual(a, b, 0, 2 * pair, width) && RowsEqual(a, b, 0, 2 * pair + 1, width) &&
           RowsEqual(a, b, 1, pair, width / 2) && RowsEqual(a, b, 2, pair, width / 2);
}

}  // namespace

TRgbToYuvFactors RgbToYuvFactorsFor(const int table[4])
{
    // The default (BT.601) table has fixed factors of its own.
    if (table[0] == 104597 && table[1] == 132201 && table[2] == 25675 && table[3] == 53279)
        return {8414, 16519, 3208, -4865, -9528, 14392, 14392, -12061, -2332};
    // Otherwise the inverse of the YUV -> RGB factors, luma scaled to 219 levels.
    const int64_t one = 65536;
    // one*one is 2^32 and shift*one*one is 2^47, so every intermediate value is int64_t.
    const int64_t shift = int64_t{1} << 15;
    const int64_t vr = table[0], ub = table[1], ug = -table[2], vg = -table[3];
    const int64_t cy = one * 255 / 219;
    const int64_t w = RoundedDiv(one * one * ug, ub);
    const int64_t v = RoundedDiv(one * one * vg, vr);
    const int64_t z = one * one - w - v;
    const int64_t scaleY = RoundedDiv(cy * z, one);
    const int64_t scaleU = RoundedDiv(ub * z, one);
    const int64_t scaleV = RoundedDiv(vr * z, one);
    TRgbToYuvFactors k;
    k.Ry = static_cast<int>(-RoundedDiv(shift * v, scaleY));
    k.Gy = static_cast<int>(RoundedDiv(shift * one * one, scaleY));
    k.By = static_cast<int>(-RoundedDiv(shift * w, scaleY));
    k.Ru = static_cast<int>(RoundedDiv(shift * v, scaleU));
    k.Gu = static_cast<int>(-RoundedDiv(shift * one * one, scaleU));
    k.Bu = static_cast<int>(RoundedDiv(shift * (z + w), scaleU));
    k.Rv = static_cast<int>(RoundedDiv(shift * (v + z), scaleV));
    k.Gv = static_cast<int>(-RoundedDiv(shift * one * one, scaleV));
    k.Bv = static_cast<int>(RoundedDiv(shift * w, scaleV));
    return k;
}

bool TBgrToYuv420::Faster() { return bgr2yuv::WideSupported(); }

void TBgrToYuv420::Reset()
{
    width_ = height_ = 0;
    plainPair_.clear();
}

bool TBgrToYuv420::Learn(SwsContext* scaler, int width, int height)
{
    Reset();
    // At least four rows are required, and the scaler must convert BGR24 to YUV420P at exactly
    // this size.
    if (height < 4 || !ScalerConverts(scaler, width, height, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P)) return false;
    TScalerColour colour;
    // A scaler without a colour table cannot be matched, so Learn fails.
    if (!ReadScalerColour(scaler, colour) || !colour.Table) return false;
    const TRgbToYuvFactors k = RgbToYuvFactorsFor(colour.Table);
    if (!WithinRange(k)) return false;

    FramePtr test = NewPictureFrame(AV_PIX_FMT_BGR24, width, height);
    FramePtr theirs(av_frame_alloc());
    FramePtr plain = NewPictureFrame(AV_PIX_FMT_YUV420P, width, height);
    FramePtr vector = NewPictureFrame(AV_PIX_FMT_YUV420P, width, height);
    if (!test || !theirs || !plain || !vector) return false;
    FillTestPicture(test.get());
    // theirs starts empty; sws_scale_frame allocates and fills it. Any output format other than
    // YUV420P fails.
    if (sws_scale_frame(scaler, theirs.get(), test.get()) < 0 || theirs->format != AV_PIX_FMT_YUV420P) return false;

    // These are set before ConvertPair runs, because it reads k_ and width_.
    k_ = k;
    width_ = width;
    height_ = height;
    plainPair_.assign(static_cast<size_t>(height / 2), 0);
    for (int pair = 0; pair < height / 2; ++pair) {
        ConvertPair(test->data[0], test->linesize[0], plain.get(), pair, true);
        ConvertPair(test->data[0], test->linesize[0], vector.get(), pair, false);
        const bool byPlain = PairEqual(plain.get(), theirs.get(), pair, width);
        const bool byVector = PairEqual(vector.get(), theirs.get(), pair, width);
        // If both kernels match or neither does, the pair gives no choice, so the whole learning
        // is dropped.
        if (byPlain == byVector) {
            Reset();
            return false;
        }
        // 1 selects the plain kernel for this pair, and 0 selects the vector kernel.
        plainPair_[static_cast<size_t>(pair)] = byPlain ? 1 : 0;
    }
    return true;
}

void TBgrToYuv420::ConvertPair(const uint8_t* bgr, int stride, AVFrame* dst, int pair, bool plain) const
{
    const uint8_t* top = bgr + static_cast<ptrdiff_t>(2 * pair) * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* y0 = dst->data[0] + static_cast<ptrdiff_t>(2 * pair) * dst->linesize[0];
    uint8_t* y1 = y0 + dst->linesize[0];
    uint8_t* u = dst->data[1] + static_cast<ptrdiff_t>(pair) * dst->linesize[1];
    uint8_t* v = dst->data[2] + static_cast<ptrdiff_t>(pair) * dst->linesize[2];
    if (plain) {
        bgr2yuv::PlainPair(top, bottom, y0, y1, u, v, width_, k_);
        return;
    }
    bgr2yuv::VectorLuma(top, y0, bgr2yuv::WideLuma(top, y0, width_, k_), width_, k_);
    bgr2yuv::VectorLuma(bottom, y1, bgr2yuv::WideLuma(bottom, y1, width_, k_), width_, k_);
    const int chromaWidth = width_ / 2;
    bgr2yuv::VectorChroma(top, bottom, u, v, bgr2yuv::WideChroma(top, bottom, u, v, chromaWidth, k_), chromaWidth,
                          k_);
}

void TBgrToYuv420::Convert(const uint8_t* bgr, int stride, AVFrame* dst) const
{
    // Only height_/2 pairs are written. With an odd height of 1081, the 540 pairs leave row 1080
    // unwritten.
    for (int pair = 0; pair < height_ / 2; ++pair)
        ConvertPair(bgr, stride, dst, pair, plainPair_[static_cast<size_t>(pair)] != 0);
}

}  // namespace quorvia
