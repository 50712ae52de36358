// The volume change of decoded audio, in the decoder's own sample format.
#include <algorithm>
#include <cstdint>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "engine/transcode/audio/AudioOutput.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "engine/transcode/TranscodeMessages.h"
#include "engine/transcode/TranscodeState.h"

namespace quorvia::transcode {

namespace {

// (s x volume + 128) >> 8 in a type wide enough for the product, clipped.
template <typename T, typename Wide>
void ScaleIntegers(T* p, size_t n, int volume, Wide lo, Wide hi, Wide bias)
{
    // Volume is fixed point with 256 as unity, and the +128 rounds. Example for s16: 1000 at
    // volume 512 gives (512000 + 128) >> 8 = 2000. For u8 the bias centres the samples first: 200
    // at volume 128 gives s = 72, then (9216 + 128) >> 8 = 36, stored as 164. The wider type keeps
    // the product from overflowing: int64_t for samples up to 32 bits, __int128 for 64-bit ones.
    for (size_t i = 0; i < n; ++i) {
        const Wide s = static_cast<Wide>(p[i]) - bias;
        const Wide v = (s * volume + 128) >> 8;
        p[i] = static_cast<T>(std::clamp(v, lo, hi) + bias);
    }
}

template <typename T>
void ScaleFloats(T* p, size_t n, int volume)
{
    // Float samples are clipped to [-1, 1] after scaling, so values that were outside that range
    // before are cut as well.
    const T factor = static_cast<T>(volume) / 256;
    for (size_t i = 0; i < n; ++i) p[i] = std::clamp(p[i] * factor, T(-1), T(1));
}

void ScalePlane(uint8_t* data, AVSampleFormat packed, size_t n, int volume)
{
    switch (packed) {
    case AV_SAMPLE_FMT_U8:
        ScaleIntegers<uint8_t, int64_t>(data, n, volume, -128, 127, 128);
        break;
    case AV_SAMPLE_FMT_S16:
        ScaleIntegers<int16_t, int64_t>(reinterpret_cast<int16_t*>(data), n, volume, INT16_MIN, INT16_MAX, 0);
        break;
    case AV_SAMPLE_FMT_S32:
        ScaleIntegers<int32_t, int64_t>(reinterpret_cast<int32_t*>(data), n, volume, INT32_MIN, INT32_MAX, 0);
        break;
    case AV_SAMPLE_FMT_S64:
        ScaleIntegers<int64_t, __int128>(reinterpret_cast<int64_t*>(data), n, volume, INT64_MIN, INT64_MAX, 0);
        break;
    case AV_SAMPLE_FMT_FLT:
        ScaleFloats(reinterpret_cast<float*>(data), n, volume);
        break;
    case AV_SAMPLE_FMT_DBL:
        ScaleFloats(reinterpret_cast<double*>(data), n, volume);
        break;
    // Other formats are left unscaled.
    default:
        break;
    }
}

}  // namespace

void ScaleAudioVolume(AVFrame* frame, int volume)
{
    if (volume == 256 || frame->nb_samples <= 0) return;
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    // Planar audio has one plane per channel, each holding nb_samples values, while packed audio
    // has one interleaved plane. Example: stereo with 1024 samples is either two planes of 1024 or
    // one plane of 2048.
    const int planes = planar ? channels : 1;
    const size_t perPlane = static_cast<size_t>(frame->nb_samples) * (planar ? 1 : channels);
    for (int p = 0; p < planes; ++p) ScalePlane(frame->extended_data[p], packed, perPlane, volume);
}

void ApplyAudioVolume(TTranscoder& tr, TInputStream&, AVFrame* decoded)
{
    // Unity volume returns before the frame is made writable, so no copy is made.
    if (tr.Opt.AudioVolume == 256) return;
    // Decoded buffers are normally ours alone; a shared one is copied first.
    if (av_frame_make_writable(decoded) < 0) throw FFmpegException(msg::MallocFail);
    ScaleAudioVolume(decoded, tr.Opt.AudioVolume);
}

}  // namespace quorvia::transcode
