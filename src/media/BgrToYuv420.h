#pragma once
// BGR24 -> YUV420P in exactly the bytes the scaler gives, several times
// faster. After a custom hook every picture goes back to the encoder's format
// this way, so at 1080p this conversion is the largest cost of the effects.
//
// The scaler does some row pairs with its plain kernel (luma and chroma from
// the top-left pixel, one rounding) and the others with its vector kernel
// (chroma from the rounded average of the 2x2 block, rounding in two steps);
// which pairs get which depends on how it slices the picture over the cores.
// Learn() finds that out by having the scaler convert a test picture, and
// refuses when any byte would differ: the caller then keeps the scaler.
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace quorvia {

// The scaler's RGB -> YUV factors in 1/32768.
struct TRgbToYuvFactors {
    int Ry = 0, Gy = 0, By = 0;
    int Ru = 0, Gu = 0, Bu = 0;
    int Rv = 0, Gv = 0, Bv = 0;
};

// The factors the scaler derives from a colour table of sws_getCoefficients()
// (its YUV -> RGB factors) for a limited-range output.
TRgbToYuvFactors RgbToYuvFactorsFor(const int table[4]);

class TBgrToYuv420 {
public:
    // True when the conversion is faster than the scaler's on this processor;
    // without it, it still gives the same bytes, only slower.
    static bool Faster();

    // Learns the conversion of `scaler`, a sliced context (MakeSliceScaler)
    // from width x height BGR24 to YUV420P with its colour set-up done. False
    // when it cannot be reproduced; the converter is then not Ready().
    bool Learn(SwsContext* scaler, int width, int height);
    bool Ready() const { return width_ > 0; }
    void Reset();

    // Converts a picture of the learnt size into dst (YUV420P, same size).
    void Convert(const uint8_t* bgr, int stride, AVFrame* dst) const;

private:
    // The rows of pair `pair` by the given kernel.
    void ConvertPair(const uint8_t* bgr, int stride, AVFrame* dst, int pair, bool plain) const;

    TRgbToYuvFactors k_;
    std::vector<uint8_t> plainPair_;   // 1 where the scaler used its plain kernel
    int width_ = 0;
    int height_ = 0;
};

}  // namespace quorvia
