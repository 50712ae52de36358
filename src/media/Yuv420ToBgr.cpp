/*
 * Derives the vector kernel's 16-bit factors from a scaler's YUV to RGB set-up. Learn proves them
 * by converting a test picture both with the scaler and with the row kernels, comparing every
 * byte. Convert then runs the wide kernel on each row and lets the per-pixel kernel finish it. Any
 * failure or mismatch in Learn leaves the object not Ready.
 */
#include "media/Yuv420ToBgr.h"

#include <cstddef>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "media/YuvToBgrRows.h"
#include "media/ScalerProbe.h"
#include "media/SliceScaler.h"

namespace quorvia {

namespace {

// A 16.16 factor as the vector kernel's 16-bit one, rounded.
int Round16(int64_t f)
{
    // Adding half of 1 << 16 before the shift rounds to nearest, and the result is clamped to
    // int16; for example, 0x18000 becomes 2.
    const int64_t r = (f + (1 << 15)) >> 16;
    return r < -0x7fff ? -0x8000 : (r > 0x7fff ? 0x7fff : static_cast<int>(r));
}

// The kernel's factors for the scaler's source matrix, range and picture controls.
TYuvToRgbFactors FactorsFor(const int table[4], int fullRange, int brightness, int contrast, int saturation)
{
    int64_t crv = table[0], cbu = table[1], cgu = -table[2], cgv = -table[3];
    int64_t cy = 1 << 16;
    int64_t oy = 0;
    if (!fullRange) {
        // Limited range stretches 219 luma steps to 255 and removes the offset of 16; full range
        // instead scales the chroma factors by 224/255.
        cy = cy * 255 / 219;
        oy = int64_t{16} << 16;
    } else {
        crv = crv * 224 / 255;
        cbu = cbu * 224 / 255;
        cgu = cgu * 224 / 255;
        cgv = cgv * 224 / 255;
    }
    // Contrast and saturation are taken as 16.16 values, so each one applied costs a shift of 16.
    cy = (cy * contrast) >> 16;
    crv = (crv * contrast * saturation) >> 32;
    cbu = (cbu * contrast * saturation) >> 32;
    cgu = (cgu * contrast * saturation) >> 32;
    cgv = (cgv * contrast * saturation) >> 32;
    oy -= int64_t{256} * brightness;
    TYuvToRgbFactors k;
    // For example, with full range and a contrast of 1.0, cy is 65536 and Round16(65536 * 8192) is
    // 8192, so MulHigh(8 * y, 8192) gives back y.
    k.Y = Round16(cy * (1 << 13));
    k.Vr = Round16(crv * (1 << 13));
    k.Ub = Round16(cbu * (1 << 13));
    k.Ug = Round16(cgu * (1 << 13));
    k.Vg = Round16(cgv * (1 << 13));
    // The offset is in levels times 8, as the kernel wants; for example, 16 << 16 becomes 128.
    k.YOffset = Round16(oy * (1 << 3));
    return k;
}

// Every level in every plane, a grey ramp and the chroma extremes along the
// first rows.
void FillTestPicture(AVFrame* f)
{
    // The seed is fixed, so every Learn sees the same picture; each xorshift step supplies its top
    // byte as a level.
    uint32_t state = 0x2545f491u;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? f->width / 2 : f->width;
        const int h = plane ? f->height / 2 : f->height;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = f->data[plane] + static_cast<ptrdiff_t>(y) * f->linesize[plane];
            for (int x = 0; x < w; ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                row[x] = static_cast<uint8_t>(state >> 24);
                // The first two rows are overwritten: luma with x, a ramp that wraps at 256, and
                // chroma switching between 0 and 255 every four samples.
                if (y < 2) row[x] = plane == 0 ? static_cast<uint8_t>(x) : ((x / 4) % 2 ? 255 : 0);
            }
        }
    }
}

}  // namespace

bool TYuv420ToBgr::Faster() { return yuv2bgr::WideSupported(); }

bool TYuv420ToBgr::Learn(SwsContext* scaler, int width, int height)
{
    Reset();
    if (!ScalerConverts(scaler, width, height, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24)) return false;
    TScalerColour colour;
    if (!ReadScalerColour(scaler, colour) || !colour.Inverse) return false;
    const TYuvToRgbFactors k =
        FactorsFor(colour.Inverse, colour.SrcRange, colour.Brightness, colour.Contrast, colour.Saturation);

    FramePtr test = NewPictureFrame(AV_PIX_FMT_YUV420P, width, height);
    FramePtr theirs(av_frame_alloc());
    FramePtr mine = NewPictureFrame(AV_PIX_FMT_BGR24, width, height);
    if (!test || !theirs || !mine) return false;
    FillTestPicture(test.get());
    if (sws_scale_frame(scaler, theirs.get(), test.get()) < 0 || theirs->format != AV_PIX_FMT_BGR24) return false;

    // The factors and size are set before Convert, which reads them; a mismatch below takes them
    // back with Reset.
    k_ = k;
    width_ = width;
    height_ = height;
    Convert(test.get(), mine->data[0], mine->linesize[0]);
    for (int y = 0; y < height; ++y) {
        // Only width * 3 bytes per row are compared, so padding beyond the picture in either
        // stride is ignored.
        if (std::memcmp(mine->data[0] + static_cast<ptrdiff_t>(y) * mine->linesize[0],
                        theirs->data[0] + static_cast<ptrdiff_t>(y) * theirs->linesize[0],
                        static_cast<size_t>(width) * 3) != 0) {
            Reset();
            return false;
        }
    }
    return true;
}

void TYuv420ToBgr::Convert(const AVFrame* src, uint8_t* bgr, int stride) const
{
    for (int y = 0; y < height_; ++y) {
        const uint8_t* luma = src->data[0] + static_cast<ptrdiff_t>(y) * src->linesize[0];
        const uint8_t* u = src->data[1] + static_cast<ptrdiff_t>(y / 2) * src->linesize[1];
        const uint8_t* v = src->data[2] + static_cast<ptrdiff_t>(y / 2) * src->linesize[2];
        uint8_t* out = bgr + static_cast<ptrdiff_t>(y) * stride;
        // WideRow returns how many pixels it finished (a multiple of 64), and Row starts there, so
        // the two kernels share each row without overlap.
        yuv2bgr::Row(luma, u, v, out, yuv2bgr::WideRow(luma, u, v, out, width_, k_), width_, k_);
    }
}

}  // namespace quorvia
