#pragma once
// YUV420P -> BGR24 at the same size in exactly the bytes the scaler gives,
// faster: every picture a custom hook treats is converted this way first.
//
// The scaler's vector kernel works in 16-bit lanes: each level times 8 less
// its offset, multiplied by a factor keeping the high 16 bits of the product.
// The factors follow from the scaler's colour set-up; Learn() derives them
// and then has the scaler convert a test picture, refusing (the caller keeps
// the scaler) when any byte would differ.
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace quorvia {

struct TYuvToRgbFactors {
    int Y = 0, YOffset = 0;            // luma factor and offset (levels times 8)
    int Vr = 0, Ub = 0, Ug = 0, Vg = 0;  // chroma factors
};

class TYuv420ToBgr {
public:
    // True when the conversion is faster than the scaler's on this processor;
    // without it, it still gives the same bytes, only slower.
    static bool Faster();

    // Learns the conversion of `scaler`, a sliced context (MakeSliceScaler)
    // from width x height YUV420P to BGR24 with its colour set-up done.
    bool Learn(SwsContext* scaler, int width, int height);
    bool Ready() const { return width_ > 0; }
    void Reset() { width_ = height_ = 0; }

    // Converts a frame of the learnt size (YUV420P or YUVJ420P) into rows of
    // `stride` bytes at `bgr`.
    void Convert(const AVFrame* src, uint8_t* bgr, int stride) const;

private:
    TYuvToRgbFactors k_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace quorvia
