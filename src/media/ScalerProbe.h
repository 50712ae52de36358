#pragma once
// What the exact fast converters need to learn from a scaler: a picture to
// convert and a check that the scaler is the one for their geometry.
extern "C" {
#include <libavutil/pixfmt.h>
}

#include "media/LibraryPtr.h"

struct SwsContext;

namespace quorvia {

// A frame of its own buffers; null when memory runs out.
FramePtr NewPictureFrame(AVPixelFormat format, int width, int height);

// True when `scaler` converts width x height `from` into the same size of
// `to`, both sides even and at most 16384.
bool ScalerConverts(SwsContext* scaler, int width, int height, AVPixelFormat from, AVPixelFormat to);

}  // namespace quorvia
