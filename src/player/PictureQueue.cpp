// The two-entry picture queue between the video thread and the display:
// copying (or referencing) the picture, the frame hook with its two colour
// conversions, and the target time at which the picture is due.
#include <cmath>
#include <exception>

#include "media/ExceptionText.h"
#include "media/Logger.h"
#include "player/FFPlayer.h"
#include "player/Playback.h"
#include "player/PlayerMessages.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace quorvia::playback {

namespace {

constexpr double kMaxFrameDelay = 10.0;
constexpr double kMinSyncThreshold = 0.01;
constexpr double kNoSyncDistance = 10.0;
// Share of a small offset taken back per picture. Offsets below the threshold
// would otherwise stay for the whole playback (up to a frame's duration).
constexpr double kSyncNudge = 0.25;

FramePtr NewPicture(int width, int height)
{
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    return frame;
}

// The picture copied upside down.
FramePtr Flipped(const AVFrame* src, int width, int height)
{
    FramePtr out = NewPicture(width, height);
    if (!out) return nullptr;
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 0 ? height : (height + 1) / 2;
        planes[p] = src->data[p] + static_cast<ptrdiff_t>(src->linesize[p]) * (rows - 1);
        strides[p] = -src->linesize[p];
    }
    av_image_copy(out->data, out->linesize, planes, strides, AV_PIX_FMT_YUV420P, width, height);
    av_frame_copy_props(out.get(), src);
    return out;
}

// Runs the hook on the picture; the hooked picture, or null when it is to be
// shown as decoded.
FramePtr Hooked(TPlaybackState& s, const AVFrame* picture, int width, int height, double time)
{
    BitmapConverter& converter = s.HookConverter;
    if (!converter.ConvertToBitmap(picture, converter.Bitmap(), width, height)) {
        FFLogger().Log(s.Player, llError, msg::player::ToRgbContextFailed);
        return nullptr;
    }
    BgrPicture& bitmap = converter.Bitmap();
    int64_t pts = std::llround(time * 1000000.0);
    if (s.StartTime != AV_NOPTS_VALUE) pts -= s.StartTime;
    try {
        std::lock_guard<BgrPicture> lock(bitmap);
        s.Player->CallHook(bitmap, pts);
    } catch (...) {
        FFLogger().Log(s.Player, llError, std::string(msg::player::HookError) + CurrentExceptionText(""));
        return nullptr;
    }
    s.FromRgb.reset(sws_getCachedContext(s.FromRgb.release(), width, height, AV_PIX_FMT_BGR24, width, height,
                                         AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!s.FromRgb) {
        FFLogger().Log(s.Player, llError, msg::player::FromRgbContextFailed);
        return nullptr;
    }
    FramePtr out = NewPicture(width, height);
    if (!out) return nullptr;
    const uint8_t* src[1] = {bitmap.Data()};
    const int stride[1] = {bitmap.Stride()};
    sws_scale(s.FromRgb.get(), src, stride, 0, height, out->data, out->linesize);
    av_frame_copy_props(out.get(), picture);
    return out;
}

// Target time of a new picture (PictureLock held).
double TargetTime(TPlaybackState& s, double time)
{
    double delay = time - s.LastFrameTime;
    if (s.LastFrameTime < 0 || delay <= 0 || delay >= kMaxFrameDelay)
        delay = s.LastFrameDelay;
    else
        s.LastFrameDelay = delay;
    s.LastFrameTime = time;
    const int master = s.Options.SyncMaster;
    if ((master == 0 && s.HasAudio()) || master == 2) {
        const double diff = VideoClock(s) - MasterClock(s);
        const double threshold = std::max(kMinSyncThreshold, delay);
        if (std::fabs(diff) < kNoSyncDistance) {
            if (diff <= -threshold)
                delay = 0;  // the video is late: show at once
            else if (diff >= threshold)
                delay = 2 * delay;  // the video is early: wait twice as long
            else
                delay = std::max(0.0, delay + diff * kSyncNudge);
        }
    }
    s.FrameTimer += delay;
    return s.FrameTimer;
}

}  // namespace

int QueuePicture(TPlaybackState& s, AVFrame* frame, double time, int64_t position)
{
    // The video clock: the time of the picture after this one. A picture of
    // unknown time (negative) takes the clock; one at 0 is a real start.
    if (time >= 0) {
        std::lock_guard<std::mutex> lock(s.PictureLock);
        s.VideoClockPts = time;
    } else {
        std::lock_guard<std::mutex> lock(s.PictureLock);
        time = s.VideoClockPts;
    }
    {
        const AVRational rate = s.VideoSt->avg_frame_rate.num > 0 ? av_inv_q(s.VideoSt->avg_frame_rate)
                                                                  : s.VideoSt->time_base;
        double duration = av_q2d(rate);
        duration += frame->repeat_pict * duration * 0.5;
        std::lock_guard<std::mutex> lock(s.PictureLock);
        s.VideoClockPts += duration;
    }
    {
        std::unique_lock<std::mutex> lock(s.PictureLock);
        if (s.PictureCount >= 2 && !s.RefreshPending.load()) s.SkipRatio = std::max(0.95, s.SkipRatio * 0.95);
        s.PictureCond.wait(lock, [&s] { return s.PictureCount < 2 || s.VideoQueue.Aborted(); });
        if (s.VideoQueue.Aborted()) return -1;
    }
    // The write entry is not read by the display until it is counted.
    TPictureEntry& entry = s.Pictures[s.WriteIndex];
    const int width = frame->width & ~1;
    const int height = frame->height & ~1;
    if (width <= 0 || height <= 0) return 0;
    FramePtr shown;
    if (s.Player->HookWanted()) shown = Hooked(s, frame, width, height, time);
    if (s.Options.VerticalFlip) {
        FramePtr flipped = Flipped(shown ? shown.get() : frame, width, height);
        if (flipped) shown = std::move(flipped);
    }
    if (!shown) {
        shown.reset(av_frame_alloc());
        if (!shown || av_frame_ref(shown.get(), frame) < 0) return -1;
        shown->width = width;
        shown->height = height;
    }
    std::lock_guard<std::mutex> lock(s.PictureLock);
    entry.Frame = std::move(shown);
    entry.Width = width;
    entry.Height = height;
    entry.SampleAspect = frame->sample_aspect_ratio;
    entry.Time = time;
    entry.Position = position;
    // While paused only the picture a seek asked for and those of a paused
    // start are shown; the others wait for the resume.
    entry.ShowWhilePaused = s.ShowNextWhilePaused || (s.Paused.load() && s.StartedPausedCount.load() > 0);
    s.ShowNextWhilePaused = false;
    entry.TargetTime = TargetTime(s, time);
    s.WriteIndex = (s.WriteIndex + 1) % 2;
    ++s.PictureCount;
    return 0;
}

void FlushPictureQueue(TPlaybackState& s)
{
    std::lock_guard<std::mutex> lock(s.PictureLock);
    for (TPictureEntry& entry : s.Pictures) {
        entry.TargetTime = 0;
        entry.Frame.reset();
    }
    s.PictureCount = 0;
    s.ReadIndex = 0;
    s.WriteIndex = 0;
    s.CurrentPosition = -1;
    s.PictureCond.notify_all();
}

}  // namespace quorvia::playback
