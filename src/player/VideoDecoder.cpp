// The video decoding thread: packets -> decoder -> filter graph (planar
// 4:2:0 out) -> picture queue. Frame skipping under load and the reaction to
// the flush packet of a seek live here.
#include <chrono>
#include <thread>

#include "media/Logger.h"
#include "media/TextFormat.h"
#include "player/FFPlayer.h"
#include "player/Playback.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace quorvia::playback {

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct TVideoFilter {
    FilterGraphPtr Graph;
    AVFilterContext* Source = nullptr;
    AVFilterContext* Sink = nullptr;
    int Width = 0, Height = 0, Format = -1;
    AVRational SampleAspect{0, 1};
};

bool BuildFilter(TPlaybackState& s, TVideoFilter& f, const AVFrame* frame)
{
    f.Graph.reset(avfilter_graph_alloc());
    if (!f.Graph) return false;
    f.Graph->nb_threads = 1;
    av_opt_set(f.Graph.get(), "scale_sws_opts", StrFormat("flags=%d", s.Options.ScalerFlags).c_str(), 0);
    const AVRational tb = s.VideoSt->time_base;
    const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{0, 1};
    const std::string args = StrFormat("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                                       frame->width, frame->height, frame->format, tb.num, tb.den,
                                       sar.num, sar.den ? sar.den : 1);
    if (avfilter_graph_create_filter(&f.Source, avfilter_get_by_name("buffer"), "ffplay_input", args.c_str(),
                                     nullptr, f.Graph.get()) < 0)
        return false;
    if (avfilter_graph_create_filter(&f.Sink, avfilter_get_by_name("buffersink"), "ffplay_output", nullptr,
                                     nullptr, f.Graph.get()) < 0)
        return false;
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    if (av_opt_set_int_list(f.Sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0)
        return false;
    if (!s.Options.VideoFilters.empty()) {
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        if (!outputs || !inputs) {
            avfilter_inout_free(&outputs);
            avfilter_inout_free(&inputs);
            return false;
        }
        outputs->name = av_strdup("in");
        outputs->filter_ctx = f.Source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = f.Sink;
        const int ret = avfilter_graph_parse_ptr(f.Graph.get(), s.Options.VideoFilters.c_str(), &inputs,
                                                 &outputs, nullptr);
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        if (ret < 0) return false;
    } else if (avfilter_link(f.Source, 0, f.Sink, 0) < 0) {
        return false;
    }
    if (avfilter_graph_config(f.Graph.get(), nullptr) < 0) return false;
    f.Width = frame->width;
    f.Height = frame->height;
    f.Format = frame->format;
    f.SampleAspect = frame->sample_aspect_ratio;
    return true;
}

// Reaction to the flush packet of a seek.
void OnFlush(TPlaybackState& s)
{
    avcodec_flush_buffers(s.VideoDecoder.get());
    FlushPictureQueue(s);
    s.LastDts = INT64_MIN;
    s.LastPts = INT64_MIN;
    s.LastFrameTime = -1;
    s.LastFrameDelay = 0;
    {
        std::lock_guard<std::mutex> lock(s.PictureLock);
        s.FrameTimer = NowSeconds();
        s.Rebase = true;
        s.VideoClockPts = 0;
        s.SkipRatio = 1;
    }
    s.SkipCounter = 0;
    s.DecoderSeekFlushed = true;
}

// The timestamp to use for a decoded picture (stream time base), by the
// reorder setting and the fault counts.
int64_t PictureTimestamp(TPlaybackState& s, const AVFrame* frame)
{
    const int64_t pts = frame->pts;
    const int64_t dts = frame->pkt_dts;
    if (dts != AV_NOPTS_VALUE) {
        s.DtsFaults += dts <= s.LastDts;
        s.LastDts = dts;
    }
    if (pts != AV_NOPTS_VALUE) {
        s.PtsFaults += pts <= s.LastPts;
        s.LastPts = pts;
    }
    const int reorder = s.Options.DecoderReorder;
    const bool usePts = reorder == 1 || (reorder != 0 && s.PtsFaults <= s.DtsFaults) || dts == AV_NOPTS_VALUE;
    if (usePts && pts != AV_NOPTS_VALUE) return pts;
    return dts;  // may be unknown: the picture then takes the video clock
}

// True when this decoded picture is to be used (the skip ratio lets through
// one picture in every `ratio`).
bool TakeBySkipRatio(TPlaybackState& s)
{
    double ratio;
    {
        std::lock_guard<std::mutex> lock(s.PictureLock);
        ratio = s.SkipRatio;
    }
    s.SkipCounter += 1;
    if (s.SkipCounter >= ratio) {
        s.SkipCounter -= std::max(ratio, 1.0);
        return true;
    }
    return false;
}

void AfterPictureQueued(TPlaybackState& s)
{
    ReleaseHeldAudio(s);
    s.Player->SetPictureReady();
    s.EndReported = false;
    bool pending;
    {
        std::lock_guard<std::mutex> lock(s.SeekLock);
        pending = s.SeekRequested;
    }
    if (!pending) s.Player->ClearSeeking();
    int count = s.StartedPausedCount.load();
    if (count > 0) {
        ++count;
        if (count > 2) {
            s.StartedPausedCount = 0;
            // psPause must follow psPlay, which the play thread raises.
            while (!s.PlayStarted.load() && !s.Abort.load()) Sleep(5);
            s.Player->RaiseState(psPause);
        } else {
            s.StartedPausedCount = count;
        }
    }
}

// Pulls every picture out of the filter graph into the picture queue;
// false when the playback ends.
bool DrainFilter(TPlaybackState& s, TVideoFilter& f, AVFrame* filtered)
{
    for (;;) {
        const int ret = av_buffersink_get_frame(f.Sink, filtered);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) return false;
        if (s.SeekFlushed.load() && s.DecoderSeekFlushed.load()) {
            s.SeekFlushed = false;
            s.PausedAtSeek = false;
        }
        const AVRational tb = av_buffersink_get_time_base(f.Sink);
        const double time = filtered->pts == AV_NOPTS_VALUE ? -1.0 : filtered->pts * av_q2d(tb);
        const int64_t position = filtered->pkt_pos;
        const int queued = QueuePicture(s, filtered, time, position);
        av_frame_unref(filtered);
        if (queued < 0) return false;
        AfterPictureQueued(s);
    }
}

}  // namespace

void VideoThreadRun(TPlaybackState& s)
{
    AVCodecContext* dec = s.VideoDecoder.get();
    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    FramePtr filtered(av_frame_alloc());
    TVideoFilter filter;
    bool drained = false;
    for (;;) {
        while (s.Paused.load() && !s.VideoQueue.Aborted() && !s.PausedAtSeek.load() &&
               s.StartedPausedCount.load() == 0)
            Sleep(10);
        if (s.VideoQueue.Get(packet.get(), true) < 0) break;
        if (IsFlushPacket(packet.get())) {
            av_packet_unref(packet.get());
            OnFlush(s);
            drained = false;
            continue;
        }
        const bool endMarker = packet->size == 0 && !packet->data;
        if (endMarker && drained) {
            av_packet_unref(packet.get());
            if (!s.EndReported.load()) s.Player->ReportPosition(s);
            continue;
        }
        avcodec_send_packet(dec, endMarker ? nullptr : packet.get());
        av_packet_unref(packet.get());
        if (endMarker) drained = true;
        bool used = false;
        for (;;) {
            const int ret = avcodec_receive_frame(dec, decoded.get());
            if (ret < 0) break;
            const int64_t ts = PictureTimestamp(s, decoded.get());
            if (!TakeBySkipRatio(s)) {
                av_frame_unref(decoded.get());
                continue;
            }
            decoded->pts = ts;
            if (!filter.Graph || decoded->width != filter.Width || decoded->height != filter.Height ||
                decoded->format != filter.Format) {
                if (!BuildFilter(s, filter, decoded.get())) {
                    av_frame_unref(decoded.get());
                    return;
                }
            }
            if (av_buffersrc_add_frame(filter.Source, decoded.get()) < 0) {
                av_frame_unref(decoded.get());
                return;
            }
            if (!DrainFilter(s, filter, filtered.get())) return;
            used = true;
        }
        if (endMarker && !used && !s.EndReported.load()) s.Player->ReportPosition(s);
    }
}

}  // namespace quorvia::playback
