/*
 * Support for checking a scaler's configuration. One helper allocates a frame with its own buffers
 * for a format and size. The other reads the scaler's stored options back and compares them with
 * the geometry and formats a caller expects.
 */
#include "media/ScalerProbe.h"

#include <cstdint>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace quorvia {

FramePtr NewPictureFrame(AVPixelFormat format, int width, int height)
{
    FramePtr f(av_frame_alloc());
    if (!f) return nullptr;
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    return f;
}

bool ScalerConverts(SwsContext* scaler, int width, int height, AVPixelFormat from, AVPixelFormat to)
{
    const auto value = [scaler](const char* name) {
        int64_t v = -1;
        // A failed read gives -1, which never equals an accepted size, so an unreadable option
        // makes the check fail.
        return av_opt_get_int(scaler, name, 0, &v) < 0 ? -1 : v;
    };
    if (!scaler || width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0 || width > 16384 || height > 16384)
        return false;
    return value("srcw") == width && value("srch") == height && value("dstw") == width &&
           value("dsth") == height && value("src_format") == from && value("dst_format") == to;
}

}  // namespace quorvia
