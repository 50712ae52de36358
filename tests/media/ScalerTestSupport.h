#pragma once
// Scalers set up as the picture converters set them up, for comparing the
// exact fast converters with them.
#include <memory>

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include "media/LibraryPtr.h"
#include "media/ScalerProbe.h"
#include "media/SliceScaler.h"

namespace quorvia::test {

struct ScalerFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using TScaler = std::unique_ptr<SwsContext, ScalerFree>;

// A frame with buffers of its own; fails the test when there is no memory.
inline FramePtr NewTestFrame(AVPixelFormat format, int width, int height)
{
    FramePtr f = NewPictureFrame(format, width, height);
    EXPECT_TRUE(f);
    return f;
}

// A sliced same-size scaler from `from` to `to`; the YUV side gets the
// matrix `space` and the range `range`.
inline TScaler SameSizeScaler(int width, int height, AVPixelFormat from, AVPixelFormat to, int space, int range)
{
    TScaler s(MakeSliceScaler(width, height, from, width, height, to, SWS_BICUBIC));
    if (!s) return s;
    SetYuvSide(s.get(), from != AV_PIX_FMT_BGR24, space, range);
    return s;
}

}  // namespace quorvia::test
