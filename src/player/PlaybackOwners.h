#pragma once
// Owners of the library objects one playback holds, each released with the
// library's own function (frames and packets: media/LibraryPtr.h).
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace quorvia {

struct DecoderContextDeleter {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct DemuxerContextDeleter {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct ScalerContextDeleter {
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* p) const { swr_free(&p); }
};

using DecoderContextPtr = std::unique_ptr<AVCodecContext, DecoderContextDeleter>;
using DemuxerContextPtr = std::unique_ptr<AVFormatContext, DemuxerContextDeleter>;
using ScalerContextPtr = std::unique_ptr<SwsContext, ScalerContextDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

}  // namespace quorvia
