#include "engine/transcode/StartPoint.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace quorvia::transcode {

namespace {

// Start not known yet: the copied video's first key frame has not come.
constexpr int64_t kNotYet = INT64_MAX;

bool IsCopiedVideo(const TTranscoder& tr, const TInputStream& ist)
{
    if (ist.Discard || ist.Stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return false;
    // A cover picture comes once, at the opening, never after a seek.
    if (ist.Stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
    const auto& consumers = tr.Consumers[tr.GlobalIndex(ist)];
    return std::any_of(consumers.begin(), consumers.end(), [](const TOutputStream* o) { return o->StreamCopy; });
}

bool FileHasCopiedVideo(const TTranscoder& tr, const TInputFile& in)
{
    for (int k = 0; k < in.StreamCount; ++k)
        if (IsCopiedVideo(tr, *tr.InputStreams[in.FirstStream + k])) return true;
    return false;
}

bool Trimmed(const TTranscoder& tr, const TInputFile& in)
{
    return in.SeekStart != AV_NOPTS_VALUE || tr.Opt.StartTime != 0;
}

// Where the file's streams other than its copied video begin: INT64_MIN
// from their first packet, kNotYet while the copied video's start is unknown.
int64_t FileStart(const TTranscoder& tr, const TInputFile& in)
{
    if (Trimmed(tr, in) && FileHasCopiedVideo(tr, in)) return in.CopyStart == AV_NOPTS_VALUE ? kNotYet : in.CopyStart;
    return in.SeekStart != AV_NOPTS_VALUE ? in.SeekStart : INT64_MIN;
}

int64_t DecodedStart(const TTranscoder& tr, const TInputStream& ist)
{
    const int64_t start = FileStart(tr, tr.InputFiles[ist.FileIndex]);
    return tr.Opt.StartTime == 0 ? start : std::max(start, tr.Opt.StartTime);
}

int64_t PacketTime(const TInputStream& ist, const AVPacket* pkt)
{
    return pkt->pts == AV_NOPTS_VALUE ? ist.Pts : av_rescale_q(pkt->pts, ist.Stream->time_base, AV_TIME_BASE_Q);
}

}  // namespace

bool DecodedStartReached(const TTranscoder& tr, const TInputStream& ist) { return ist.Pts >= DecodedStart(tr, ist); }

bool TrimAudioToStart(const TTranscoder& tr, TInputStream& ist, AVFrame* frame)
{
    const int64_t start = DecodedStart(tr, ist);
    if (ist.Pts >= start) return true;
    if (start == kNotYet || frame->sample_rate <= 0 || frame->nb_samples <= 0) return false;
    const int64_t cut = av_rescale(start - ist.Pts, frame->sample_rate, 1000000);
    if (cut >= frame->nb_samples) return false;
    if (cut > 0) {
        const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
        const int channels = frame->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(format);
        const int planes = planar ? channels : 1;
        const int64_t step = static_cast<int64_t>(av_get_bytes_per_sample(format)) * (planar ? 1 : channels);
        // Only the plane pointers move; the buffers stay referenced as they were.
        for (int i = 0; i < planes; ++i) {
            frame->extended_data[i] += cut * step;
            if (i < AV_NUM_DATA_POINTERS && frame->extended_data != frame->data) frame->data[i] += cut * step;
        }
        frame->nb_samples -= static_cast<int>(cut);
    }
    ist.Pts += av_rescale(cut, 1000000, frame->sample_rate);
    return true;
}

bool CopyStartReached(const TTranscoder& tr, const TInputStream& ist, const AVPacket* pkt)
{
    // By the time the packet is shown: a key frame at the start whose decode
    // time lies before it (reordered video) is the one to begin with.
    return tr.Opt.StartTime == 0 || PacketTime(ist, pkt) >= tr.Opt.StartTime;
}

bool CopyStartsWith(TTranscoder& tr, const TInputStream& ist, const AVPacket* pkt)
{
    TInputFile& in = tr.InputFiles[ist.FileIndex];
    if (!Trimmed(tr, in)) return true;
    if (IsCopiedVideo(tr, ist)) {
        if (in.CopyStart != AV_NOPTS_VALUE) return true;
        // The copy path leaves out what comes before the first key frame.
        if (!(pkt->flags & AV_PKT_FLAG_KEY) && !tr.Opt.CopyInitialNonKeyframes) return false;
        in.CopyStart = PacketTime(ist, pkt);
        return true;
    }
    const int64_t start = FileStart(tr, in);
    return start != kNotYet && PacketTime(ist, pkt) >= start;
}

void MoveFileTime(TInputFile& in, int64_t by)
{
    in.TsOffset += by;
    if (in.SeekStart != AV_NOPTS_VALUE) in.SeekStart += by;
    if (in.CopyStart != AV_NOPTS_VALUE) in.CopyStart += by;
}

}  // namespace quorvia::transcode
