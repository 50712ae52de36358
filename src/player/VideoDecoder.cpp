// The video decoding thread: packets -> decoder -> filter graph (planar
// 4:2:0 out) -> picture queue. Frame skipping under load, exact seeks (decode
// from the key picture to the target without showing), the end of the file
// (the decoder and the filter graph give out the pictures they hold) and the
// reaction to the flush packet of a seek live here.
#include <chrono>
#include <thread>

#include "media/Logger.h"
#include "media/TextFormat.h"
#include "player/FFPlayer.h"
#include "player/Playback.h"
#include "player/PlayerMessages.h"
#include "player/ThreadGuard.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace quorvia::playback {

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct TVideoFilter {
    FilterGraphPtr Graph;
    AVFilterContext* Source = nullptr;
    AVFilterContext* Sink = nullptr;
    int Width = 0, Height = 0, Format = -1;
    AVRational SampleAspect{0, 1};
};

int ConfigureFilter(TPlaybackState& s, TVideoFilter& f, const AVFrame* frame)
{
    f.Graph.reset(avfilter_graph_alloc());
    if (!f.Graph) return AVERROR(ENOMEM);
    f.Graph->nb_threads = 1;
    av_opt_set(f.Graph.get(), "scale_sws_opts", StrFormat("flags=%d", s.Options.ScalerFlags).c_str(), 0);
    const AVRational tb = s.VideoSt->time_base;
    const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{0, 1};
    const std::string args = StrFormat("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                                       frame->width, frame->height, frame->format, tb.num, tb.den,
                                       sar.num, sar.den ? sar.den : 1);
    int ret = avfilter_graph_create_filter(&f.Source, avfilter_get_by_name("buffer"), "ffplay_input", args.c_str(),
                                           nullptr, f.Graph.get());
    if (ret < 0) return ret;
    ret = avfilter_graph_create_filter(&f.Sink, avfilter_get_by_name("buffersink"), "ffplay_output", nullptr,
                                       nullptr, f.Graph.get());
    if (ret < 0) return ret;
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    ret = av_opt_set_int_list(f.Sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0) return ret;
    if (!s.Options.VideoFilters.empty()) {
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        if (!outputs || !inputs) {
            avfilter_inout_free(&outputs);
            avfilter_inout_free(&inputs);
            return AVERROR(ENOMEM);
        }
        outputs->name = av_strdup("in");
        outputs->filter_ctx = f.Source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = f.Sink;
        ret = avfilter_graph_parse_ptr(f.Graph.get(), s.Options.VideoFilters.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        if (ret < 0) return ret;
    } else {
        ret = avfilter_link(f.Source, 0, f.Sink, 0);
        if (ret < 0) return ret;
    }
    ret = avfilter_graph_config(f.Graph.get(), nullptr);
    if (ret < 0) return ret;
    f.Width = frame->width;
    f.Height = frame->height;
    f.Format = frame->format;
    f.SampleAspect = frame->sample_aspect_ratio;
    return 0;
}

// A graph for pictures like this one; a library error code on failure (no
// graph is left then).
int BuildFilter(TPlaybackState& s, TVideoFilter& f, const AVFrame* frame)
{
    const int ret = ConfigureFilter(s, f, frame);
    if (ret < 0) f.Graph.reset();
    return ret;
}

enum class TStep { Go, Aborted, Failed };

// What the video thread keeps between packets.
struct TVideoWork {
    explicit TVideoWork(TPlaybackState& state) : s(state) {}
    TPlaybackState& s;
    PacketPtr Packet{av_packet_alloc()};
    FramePtr Decoded{av_frame_alloc()};
    FramePtr Filtered{av_frame_alloc()};
    // The last picture passed over on the way to an exact seek's target: it
    // stands for the target when the file ends first.
    FramePtr Passed{av_frame_alloc()};
    TVideoFilter Filter;
    bool Drained = false;             // the decoder has had the end of the file
    int64_t Target = AV_NOPTS_VALUE;  // exact seek target not reached yet (us)
    int64_t HalfFrame = 0;            // us
    std::string Failure;              // why the last step failed
};

// Reaction to the flush packet of a seek.
void OnFlush(TVideoWork& w)
{
    TPlaybackState& s = w.s;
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
    s.ShowNextWhilePaused = false;
    w.Drained = false;
    // A new graph: the old one may hold pictures from before the seek or
    // have had the end of the file.
    w.Filter.Graph.reset();
    // Stored by the demux thread before it queued the flush packet.
    w.Target = s.ExactTarget.load();
    av_frame_unref(w.Passed.get());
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

// Pulls every picture out of the filter graph into the picture queue.
TStep DrainFilter(TVideoWork& w)
{
    TPlaybackState& s = w.s;
    AVFrame* filtered = w.Filtered.get();
    for (;;) {
        const int ret = av_buffersink_get_frame(w.Filter.Sink, filtered);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return TStep::Go;
        if (ret < 0) {
            w.Failure = StrFormat(msg::player::VideoFilterFailed, s.Options.VideoFilters.c_str(),
                                  ErrorText(ret).c_str());
            return TStep::Failed;
        }
        if (s.SeekFlushed.load() && s.DecoderSeekFlushed.load()) {
            // The picture a seek asked for: shown even when the pause came
            // after the seek request.
            s.SeekFlushed = false;
            s.PausedAtSeek = false;
            s.ShowNextWhilePaused = true;
        }
        const AVRational tb = av_buffersink_get_time_base(w.Filter.Sink);
        const double time = filtered->pts == AV_NOPTS_VALUE ? -1.0 : filtered->pts * av_q2d(tb);
        const int64_t position = filtered->pkt_pos;
        const int queued = QueuePicture(s, filtered, time, position);
        av_frame_unref(filtered);
        if (queued < 0) return TStep::Aborted;
        AfterPictureQueued(s);
    }
}

// Filters a decoded picture (its pts set) and queues what comes out.
TStep FilterAndQueue(TVideoWork& w, AVFrame* frame)
{
    TPlaybackState& s = w.s;
    TVideoFilter& f = w.Filter;
    if (!f.Graph || frame->width != f.Width || frame->height != f.Height || frame->format != f.Format) {
        const int ret = BuildFilter(s, f, frame);
        if (ret < 0) {
            av_frame_unref(frame);
            w.Failure = StrFormat(msg::player::VideoFilterFailed, s.Options.VideoFilters.c_str(),
                                  ErrorText(ret).c_str());
            return TStep::Failed;
        }
    }
    const int ret = av_buffersrc_add_frame(f.Source, frame);
    if (ret < 0) {
        av_frame_unref(frame);
        w.Failure =
            StrFormat(msg::player::VideoFilterFailed, s.Options.VideoFilters.c_str(), ErrorText(ret).c_str());
        return TStep::Failed;
    }
    return DrainFilter(w);
}

// A seek has been served and its flush packet is still ahead: what comes
// before it is from the old place and is not even decoded.
bool StaleBySeek(const TPlaybackState& s) { return s.SeekFlushed.load() && !s.DecoderSeekFlushed.load(); }

void ReachTarget(TVideoWork& w)
{
    // The shared target is cleared unless a newer seek has stored its own.
    int64_t reached = w.Target;
    w.s.ExactTarget.compare_exchange_strong(reached, AV_NOPTS_VALUE);
    w.Target = AV_NOPTS_VALUE;
    av_frame_unref(w.Passed.get());
}

// Takes every picture the decoder has ready.
TStep ReceivePictures(TVideoWork& w, bool& used)
{
    TPlaybackState& s = w.s;
    AVFrame* decoded = w.Decoded.get();
    for (;;) {
        if (avcodec_receive_frame(s.VideoDecoder.get(), decoded) < 0) return TStep::Go;
        if (StaleBySeek(s)) {
            av_frame_unref(decoded);
            continue;
        }
        const int64_t ts = PictureTimestamp(s, decoded);
        decoded->pts = ts;
        bool atTarget = false;
        if (w.Target != AV_NOPTS_VALUE) {
            // A picture is at the target when the target lies within its
            // display time; those before it are neither filtered, hooked
            // nor queued.
            if (ts != AV_NOPTS_VALUE &&
                av_rescale_q(ts, s.VideoSt->time_base, AV_TIME_BASE_Q) < w.Target - w.HalfFrame) {
                av_frame_unref(w.Passed.get());
                av_frame_move_ref(w.Passed.get(), decoded);
                continue;
            }
            atTarget = true;
            ReachTarget(w);
        }
        // The skip ratio never passes over the picture a seek asked for.
        if (!atTarget && !TakeBySkipRatio(s)) {
            av_frame_unref(decoded);
            continue;
        }
        const TStep step = FilterAndQueue(w, decoded);
        if (step != TStep::Go) return step;
        used = true;
    }
}

// After the decoder's last picture: the picture standing for an exact target
// beyond it, then what the filter graph still holds.
TStep FinishFile(TVideoWork& w, bool& used)
{
    if (w.Target != AV_NOPTS_VALUE) {
        FramePtr last(av_frame_alloc());
        if (!last) {
            w.Failure = msg::player::VideoOutOfMemory;
            return TStep::Failed;
        }
        av_frame_move_ref(last.get(), w.Passed.get());
        ReachTarget(w);
        if (last->data[0]) {
            const TStep step = FilterAndQueue(w, last.get());
            if (step != TStep::Go) return step;
            used = true;
        }
    }
    if (!w.Filter.Graph) return TStep::Go;
    if (av_buffersrc_add_frame(w.Filter.Source, nullptr) >= 0) {
        const TStep step = DrainFilter(w);
        if (step != TStep::Go) return step;
    }
    // A graph that has had its end takes no more pictures.
    w.Filter.Graph.reset();
    return TStep::Go;
}

// Waits while paused, except for what a served seek asked for (its first
// picture, the way to an exact target) and the pictures of a paused start.
// A seek requested but not yet served leaves the old pictures undecoded.
void WaitWhilePaused(TVideoWork& w)
{
    TPlaybackState& s = w.s;
    while (s.Paused.load() && !s.Abort.load() && !s.VideoQueue.Aborted() && !s.SeekFlushed.load() &&
           w.Target == AV_NOPTS_VALUE && s.StartedPausedCount.load() == 0)
        Sleep(10);
}

// The video cannot go on. Without sound nothing is left to play: the
// playback fails. With sound the pictures stop and the sound plays on; the
// thread keeps emptying its queue so that the demux thread reads on, seeks
// complete and the end of the file is found.
void GiveUp(TVideoWork& w, const std::string& text)
{
    TPlaybackState& s = w.s;
    if (!s.HasAudio()) {
        s.Player->PlaybackFailed(text);
        return;
    }
    FFLogger().Log(s.Player, llError, text);
    s.VideoGaveUp = true;  // the refresh thread starts the sound if it waits
    AVPacket* packet = w.Packet.get();
    for (;;) {
        if (s.VideoQueue.Get(packet, true) < 0) return;
        const bool flush = IsFlushPacket(packet);
        av_packet_unref(packet);
        if (!flush) continue;
        // A seek waits for no picture now.
        s.DecoderSeekFlushed = true;
        s.SeekFlushed = false;
        s.PausedAtSeek = false;
        s.EndReported = false;
        s.Player->SetPictureReady();
        bool pending;
        {
            std::lock_guard<std::mutex> lock(s.SeekLock);
            pending = s.SeekRequested;
        }
        if (!pending) s.Player->ClearSeeking();
    }
}

void RunVideoThread(TPlaybackState& s)
{
    TVideoWork w(s);
    if (!w.Packet || !w.Decoded || !w.Filtered || !w.Passed) {
        s.Player->PlaybackFailed(msg::player::VideoOutOfMemory);
        return;
    }
    const AVRational rate = av_guess_frame_rate(s.Format.get(), s.VideoSt, nullptr);
    if (rate.num > 0 && rate.den > 0) w.HalfFrame = av_rescale(AV_TIME_BASE / 2, rate.den, rate.num);
    AVCodecContext* dec = s.VideoDecoder.get();
    AVPacket* packet = w.Packet.get();
    for (;;) {
        WaitWhilePaused(w);
        if (s.VideoQueue.Get(packet, true) < 0) return;
        if (IsFlushPacket(packet)) {
            av_packet_unref(packet);
            OnFlush(w);
            continue;
        }
        if (StaleBySeek(s)) {
            av_packet_unref(packet);
            continue;
        }
        const bool endMarker = IsEndPacket(packet);
        if (endMarker && w.Drained) {
            av_packet_unref(packet);
            if (!s.EndReported.load()) s.Player->ReportPosition(s);
            continue;
        }
        if (!endMarker && w.Drained) {
            // Data after the end without a seek: the decoder starts again.
            avcodec_flush_buffers(dec);
            w.Drained = false;
        }
        // On the way to an exact target the pictures no other picture needs
        // (non-reference ones) are not decoded at all: the hunt is faster.
        dec->skip_frame = w.Target != AV_NOPTS_VALUE && !endMarker && packet->pts != AV_NOPTS_VALUE &&
                                  av_rescale_q(packet->pts, s.VideoSt->time_base, AV_TIME_BASE_Q) <
                                      w.Target - 2 * w.HalfFrame
                              ? AVDISCARD_NONREF
                              : AVDISCARD_DEFAULT;
        avcodec_send_packet(dec, endMarker ? nullptr : packet);  // undecodable data is passed over
        av_packet_unref(packet);
        if (endMarker) w.Drained = true;
        bool used = false;
        TStep step = ReceivePictures(w, used);
        if (step == TStep::Go && endMarker) step = FinishFile(w, used);
        if (step == TStep::Aborted) return;
        if (step == TStep::Failed) {
            GiveUp(w, w.Failure);
            return;
        }
        if (endMarker && !used && !s.EndReported.load()) s.Player->ReportPosition(s);
    }
}

}  // namespace

void VideoThreadRun(TPlaybackState& s)
{
    Guarded(s, "video thread", [&s] { RunVideoThread(s); });
}

}  // namespace quorvia::playback
