// The display side of the picture queue, run on the play thread: shows each
// picture when it is due, drops late ones, keeps the display clock, and hands
// pictures (or the audio display) to the frame sink.
#include <chrono>
#include <cmath>
#include <thread>

#include "player/FFPlayer.h"
#include "player/Playback.h"
#include "player/ThreadGuard.h"

namespace quorvia::playback {

namespace {

constexpr double kLateDropSeconds = 0.5;
constexpr double kSkipRaise = 1.05;
// The sound waits this long for the first picture once it has packets.
constexpr double kAudioHoldLimit = 1.0;

void UpdateSurfaceSize(TPlaybackState& s, int pictureWidth, int pictureHeight)
{
    const int w = s.Player->WantedScreenWidth();
    const int h = s.Player->WantedScreenHeight();
    if (w > 0 && h > 0) {
        s.SurfaceWidth = w;
        s.SurfaceHeight = h;
    } else if (pictureWidth > 0 && pictureHeight > 0) {
        s.SurfaceWidth = pictureWidth;
        s.SurfaceHeight = pictureHeight;
    } else {
        s.SurfaceWidth = 640;
        s.SurfaceHeight = 480;
    }
}

void ShowPicture(TPlaybackState& s, const AVFrame& frame, double time)
{
    IFrameSink* sink = s.Player->Screen();
    if (!sink) return;
    UpdateSurfaceSize(s, frame.width, frame.height);
    const TDisplayRect rect = PictureRect(s.Player->AspectRatio(), s.SurfaceWidth, s.SurfaceHeight, frame.width,
                                          frame.height, frame.sample_aspect_ratio);
    FramePtr scratch;
    const AVFrame* shown = BlendSubtitles(s, frame, time, scratch);
    int64_t pts = std::llround(time * 1000000.0);
    if (s.StartTime != AV_NOPTS_VALUE) pts -= s.StartTime;
    sink->ShowFrame(*shown, rect, s.SurfaceWidth, s.SurfaceHeight, pts);
    s.LastRect = rect;
}

void ShowAudioDisplay(TPlaybackState& s)
{
    IFrameSink* sink = s.Player->Screen();
    if (!sink) return;
    UpdateSurfaceSize(s, 0, 0);
    DrawAudioDisplay(s);
    sink->ShowPicture(s.AudioPicture);
}

// Shows the display again (the last picture, or the audio display).
void Redraw(TPlaybackState& s)
{
    if (s.HasAudio() && s.AudioDisplayMode.load() != 0) {
        ShowAudioDisplay(s);
        return;
    }
    FramePtr ref(av_frame_alloc());
    double time;
    {
        std::lock_guard<std::mutex> lock(s.PictureLock);
        if (!s.Displayed || av_frame_ref(ref.get(), s.Displayed.get()) < 0) return;
        time = s.DisplayedTime;
    }
    ShowPicture(s, *ref, time);
}

// Without pictures (the video thread gave up) the display clock follows the
// sound, so that the position moves on.
void FollowAudioClock(TPlaybackState& s)
{
    if (!s.HasAudio()) return;
    const double clock = AudioClock(s);
    s.CurrentPictureTime = clock;
    s.CurrentPictureDrift = clock - NowSeconds();
}

// Starts the sound that waits for a first picture when none will come (the
// video thread gave up) or none came within kAudioHoldLimit of the first
// sound packet. heldSince: when the sound was first seen waiting with packets.
void ReleaseStuckAudio(TPlaybackState& s, double& heldSince)
{
    if (!s.AudioHeldForVideo.load()) return;
    if (s.VideoGaveUp.load()) {
        ReleaseHeldAudio(s);
        return;
    }
    if (s.AudioQueue.Count() == 0) return;
    const double now = NowSeconds();
    if (heldSince == 0)
        heldSince = now;
    else if (now - heldSince >= kAudioHoldLimit)
        ReleaseHeldAudio(s);
}

void RecordSync(TPlaybackState& s, double pictureTime)
{
    if (!s.HasAudio()) return;
    const double distance = std::fabs(pictureTime - AudioClock(s)) * 1000.0;
    if (distance > 10000) return;  // across a seek: not a sync figure
    s.Stats.SyncSamples++;
    s.Stats.SyncSumMs = s.Stats.SyncSumMs.load() + distance;
    if (distance > s.Stats.SyncMaxMs.load()) s.Stats.SyncMaxMs = distance;
}

}  // namespace

TDisplayRect PictureRect(float aspectSetting, int surfaceWidth, int surfaceHeight, int pictureWidth,
                         int pictureHeight, AVRational sampleAspect)
{
    double aspect;
    if (aspectSetting < 0 && surfaceWidth > 0 && surfaceHeight > 0) {
        aspect = static_cast<double>(surfaceWidth) / surfaceHeight;
    } else if (aspectSetting > 0) {
        aspect = aspectSetting;
    } else {
        double sar = sampleAspect.num > 0 && sampleAspect.den > 0 ? av_q2d(sampleAspect) : 1.0;
        if (sar <= 0) sar = 1.0;
        aspect = pictureHeight > 0 ? sar * pictureWidth / pictureHeight : 1.0;
    }
    if (aspect <= 0) aspect = 1.0;
    TDisplayRect r;
    r.Height = surfaceHeight;
    r.Width = static_cast<int>(std::lround(r.Height * aspect)) & ~1;
    if (r.Width > surfaceWidth) {
        r.Width = surfaceWidth;
        r.Height = static_cast<int>(std::lround(r.Width / aspect)) & ~1;
    }
    r.Left = (surfaceWidth - r.Width) / 2;
    r.Top = (surfaceHeight - r.Height) / 2;
    return r;
}

void VideoRefresh(TPlaybackState& s, bool consume)
{
    bool dropped = false;
    if (s.HasVideo() && s.VideoGaveUp.load()) {
        FollowAudioClock(s);
        if (!consume) Redraw(s);
    } else if (s.HasVideo()) {
        for (;;) {
            std::unique_lock<std::mutex> lock(s.PictureLock);
            if (s.PictureCount == 0) {
                lock.unlock();
                if (!consume) Redraw(s);
                break;
            }
            TPictureEntry& entry = s.Pictures[s.ReadIndex];
            const double now = NowSeconds();
            const bool paused = s.Paused.load();
            // Pictures from before a seek go even while paused, so that the
            // decoder can get to the flush and the new picture.
            const bool forced = s.SeekFlushed.load();
            if (!consume || (paused && !entry.ShowWhilePaused && !forced) || (!paused && now < entry.TargetTime)) {
                lock.unlock();
                if (!consume) Redraw(s);
                return;
            }
            s.CurrentPictureTime = entry.Time;
            s.CurrentPictureDrift = entry.Time - now;
            s.CurrentPosition = entry.Position;
            if (s.Rebase && !paused && !forced) {
                // The first picture after the start or a seek is shown, never
                // dropped, and the timeline of the pictures after it starts now
                // (opening or seeking may have taken longer than a frame).
                s.Rebase = false;
                const double late = now - entry.TargetTime;
                if (late > 0) {
                    s.FrameTimer += late;
                    for (TPictureEntry& e : s.Pictures) e.TargetTime += late;
                }
            }
            const double nextTarget = s.PictureCount > 1 ? s.Pictures[(s.ReadIndex + 1) % 2].TargetTime
                                                         : entry.TargetTime + (s.VideoClockPts - entry.Time);
            if ((!paused && s.Options.FrameDrop && now > nextTarget && !s.LiveCapture) || forced) {
                s.SkipRatio *= kSkipRaise;
                if (s.PictureCount > 1 || now > nextTarget + kLateDropSeconds || forced) {
                    entry.Frame.reset();
                    s.ReadIndex = (s.ReadIndex + 1) % 2;
                    --s.PictureCount;
                    s.PictureCond.notify_all();
                    s.Stats.Dropped++;
                    dropped = true;
                    continue;
                }
            }
            s.Displayed = std::move(entry.Frame);
            s.DisplayedTime = entry.Time;
            FramePtr ref(av_frame_alloc());
            const bool haveRef = ref && av_frame_ref(ref.get(), s.Displayed.get()) >= 0;
            const double time = entry.Time;
            s.ReadIndex = (s.ReadIndex + 1) % 2;
            --s.PictureCount;
            s.PictureCond.notify_all();
            lock.unlock();
            ReleaseDueSubPictures(s, time);
            if (haveRef) ShowPicture(s, *ref, time);
            s.Stats.Shown++;
            RecordSync(s, time);
            break;
        }
    } else if (s.HasAudio()) {
        ShowAudioDisplay(s);
    }
    if (!dropped) s.Player->ReportPosition(s);
}

void RefreshThreadRun(TPlaybackState& s)
{
    Guarded(s, "refresh thread", [&s] {
        double audioHeldSince = 0;
        while (!s.Abort.load()) {
            // Joined before the audio device closes: the sound may be started from here.
            ReleaseStuckAudio(s, audioHeldSince);
            if (!s.RefreshPending.exchange(true)) s.Player->PushPlayEvent({TPlayEventKind::Refresh});
            const bool audioDisplay = !s.HasVideo() && s.AudioDisplayMode.load() != 0;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(audioDisplay ? s.Options.AudioDisplayRefreshMs : 5));
        }
    });
}

}  // namespace quorvia::playback
