// The three clocks and the master clock the video is timed against.
#include "player/Playback.h"

namespace quorvia::playback {

double AudioClock(const TPlaybackState& s)
{
    const int bytesPerSecond = s.AudioRate * 2 * s.AudioChannels;
    if (bytesPerSecond <= 0) return s.AudioClock.load();
    // Data handed out but not yet heard: the rest of the current block, and
    // the part of the last device buffer still playing (the device takes a
    // whole buffer at each callback, so the clock would otherwise run ahead
    // by up to one buffer and move in steps).
    const int blockLeft = s.AudioBlockSize.load() - s.AudioBlockIndex.load();
    double pending = static_cast<double>(blockLeft) / bytesPerSecond;
    const int64_t callback = s.CallbackTime.load();
    if (callback > 0 && !s.Paused.load()) {
        const double elapsed = static_cast<double>(av_gettime_relative() - callback) / 1000000.0;
        const double buffered = static_cast<double>(s.HardwareBufferSize) / bytesPerSecond;
        if (elapsed < buffered) pending += buffered - elapsed;
    }
    return s.AudioClock.load() - pending;
}

double VideoClock(const TPlaybackState& s)
{
    if (s.Paused.load()) return s.CurrentPictureTime.load();
    const double drift = s.CurrentPictureDrift.load();
    if (drift != 0) return NowSeconds() + drift;
    return s.StartTime != AV_NOPTS_VALUE ? static_cast<double>(s.StartTime) / AV_TIME_BASE : 0.0;
}

double ExternalClock() { return NowSeconds(); }

double MasterClock(const TPlaybackState& s)
{
    switch (s.Options.SyncMaster) {
    case 0: return s.HasAudio() ? AudioClock(s) : VideoClock(s);
    case 1: return s.HasVideo() ? VideoClock(s) : AudioClock(s);
    default: return ExternalClock();
    }
}

void ApplyPause(TPlaybackState& s, bool pause)
{
    if (!pause) {
        const double now = NowSeconds();
        {
            std::lock_guard<std::mutex> lock(s.PictureLock);
            const double moved = now + s.CurrentPictureDrift.load() - s.CurrentPictureTime.load();
            s.FrameTimer += moved;
            // Pictures queued before the pause keep their place in the timeline.
            for (int i = 0, r = s.ReadIndex; i < s.PictureCount; ++i, r = (r + 1) % 2)
                s.Pictures[r].TargetTime += moved;
        }
        if (!s.ReadPauseUnsupported.load())
            s.CurrentPictureTime = now + s.CurrentPictureDrift.load();
        s.CurrentPictureDrift = s.CurrentPictureTime.load() - now;
        s.Paused = false;
    } else {
        s.Paused = true;
    }
}

}  // namespace quorvia::playback
