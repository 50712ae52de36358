#pragma once
// One playback: the state shared by the threads that play one open file.
//
//   caller (UI) thread  Open/Stop/Pause/Resume/Seek on TCustomPlayer: posts
//                       commands, never waits for a playback thread but in
//                       Open (the outcome) and the bounded Stop with wait
//   play thread         one per player, owns the playback: applies the
//                       commands in order, starts and tears down playbacks,
//                       runs the refresh (timing, display through the frame
//                       sink) and resize/expose (FFPlayer.cpp)
//   event thread        one per player, delivers the events when they are not
//                       posted to the user-interface thread (EventWorker.cpp)
//   demux thread        opens the file and streams, reads packets into the
//                       three packet queues, seeks (Demuxer.cpp)
//   video thread        decodes video, filters to planar 4:2:0, runs the
//                       frame hook, fills the picture queue (VideoDecoder.cpp,
//                       PictureQueue.cpp)
//   subtitle thread     decodes subtitles into the subpicture queue
//   refresh thread      asks the play thread for a refresh every 5 ms (20 ms
//                       with the audio display)
//   SDL audio thread    the audio callback: decodes, converts, mixes, keeps
//                       the audio clock (AudioOutput.cpp)
//
// The state is created by the play thread when it opens a file and freed
// once every playback thread above has been joined by its teardown (getters
// on other threads may hold it a little longer).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL_audio.h>

#include "app/BgrPicture.h"
#include "media/BitmapConverter.h"
#include "media/LibraryPtr.h"
#include "player/PlaybackOwners.h"
#include "player/InterruptibleFile.h"
#include "player/PacketQueue.h"
#include "player/PlayerTypes.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

namespace quorvia {

class TCustomPlayer;

// System time in seconds.
inline double NowSeconds() { return static_cast<double>(av_gettime_relative()) / 1000000.0; }

// Playback options: set when the player is created and set back to these
// values after every playback.
struct TPlayOptions {
    int ScalerFlags = 4;  // bicubic
    int WorkaroundBugs = 1;
    int ErrorRecognition = 1;
    int ErrorConcealment = 3;
    int DecoderReorder = -1;  // automatic
    bool FrameDrop = true;
    int SyncMaster = 0;  // 0 audio, 1 video, 2 external clock
    int AudioDisplayRefreshMs = 20;
    int WantedStream[3] = {-1, -1, -1};  // audio, video, subtitle
    int SeekByBytes = -1;                // decided per format
    bool GenerateTimestamps = false;
    int64_t StartTime = AV_NOPTS_VALUE;
    int64_t RangeLength = AV_NOPTS_VALUE;
    int EndAction = kEndActionStop;
    bool VerticalFlip = false;
    int AudioDisplayMode = 1;  // 1 waveform, 2 spectrum
    std::string VideoFilters;
};

// One entry of the two-entry picture queue; its picture is a planar 4:2:0
// frame.
struct TPictureEntry {
    double Time = 0;
    double TargetTime = 0;
    int64_t Position = -1;
    FramePtr Frame;  // what is shown
    int Width = 0, Height = 0;
    AVRational SampleAspect{0, 1};
    // Queued while paused after a seek or at a paused start: shown at once.
    bool ShowWhilePaused = false;
};

struct TSubPicture {
    double Time = 0;
    AVSubtitle Sub{};
    bool Used = false;
};

// Counters for --stats and the benchmark.
struct TPlaybackStats {
    std::atomic<int64_t> Shown{0};
    std::atomic<int64_t> Dropped{0};
    std::atomic<int64_t> SyncSamples{0};
    std::atomic<double> SyncMaxMs{0};
    std::atomic<double> SyncSumMs{0};
};

struct TPlaybackState {
    TCustomPlayer* Player = nullptr;
    TPlayOptions Options;  // a copy taken at Open
    std::string FileName;

    // Written by the demux thread before OpenResult becomes 1, read-only after.
    DemuxerContextPtr Format;
    std::unique_ptr<TInterruptibleFile> File;  // local files: the demux thread's reader
    int64_t StartTime = AV_NOPTS_VALUE;  // us
    int64_t Duration = -1;               // us
    bool PictureSequence = false;
    bool LiveCapture = false;
    bool SeekByBytes = false;
    int AudioStream = -1, VideoStream = -1, SubtitleStream = -1;
    AVStream* AudioSt = nullptr;
    AVStream* VideoSt = nullptr;
    AVStream* SubtitleSt = nullptr;
    int64_t AudioDuration = -1;  // us
    int64_t BitRate = 0;

    std::atomic<bool> Abort{false};
    std::atomic<bool> Paused{false};
    std::atomic<bool> RefreshPending{false};
    std::atomic<bool> EndReached{false};
    std::atomic<bool> EndReported{false};
    std::atomic<bool> InsideRead{false};
    std::atomic<int> StartedPausedCount{0};
    std::atomic<bool> PausedAtSeek{false};
    std::atomic<bool> SeekFlushed{false};     // demux thread: set after a seek
    std::atomic<bool> DecoderSeekFlushed{false};  // video thread: flush packet seen
    std::atomic<int> OpenResult{0};           // 0 opening, 1 open, -1 failed, -2 failed and finished
    std::atomic<bool> ReadPauseUnsupported{false};
    std::atomic<bool> PlayStarted{false};  // psPlay raised: a paused start may raise psPause
    bool AudioSystemHeld = false;
    // The audio device waits for the first picture so that sound and picture
    // start together (decoding the first picture can take a while).
    std::atomic<bool> AudioHeldForVideo{false};
    // The video thread stopped decoding for good (no filter graph) while the
    // sound plays on: the display clock follows the audio clock.
    std::atomic<bool> VideoGaveUp{false};
    std::string OpenError;  // written by the demux thread before OpenResult < 0

    // Seek request: written by the caller, consumed by the demux thread.
    std::mutex SeekLock;
    std::condition_variable SeekWake;  // the demux thread waits on it between reads
    bool SeekRequested = false;
    int SeekFlags = 0;
    int64_t SeekTarget = 0;
    int64_t SeekRelative = 0;
    // Exact seek being served (us, stream time with the start time, or
    // AV_NOPTS_VALUE): pictures and sound before it are decoded, not shown.
    std::atomic<int64_t> ExactTarget{AV_NOPTS_VALUE};
    // The same target for the sound, set with it by the demux thread (and at
    // the open, to the first picture's time); the audio callback takes it at
    // the flush and drops the sound before it.
    std::atomic<int64_t> AudioExactTarget{AV_NOPTS_VALUE};

    TPacketQueue AudioQueue, VideoQueue, SubtitleQueue;
    DecoderContextPtr AudioDecoder, VideoDecoder, SubtitleDecoder;

    std::thread DemuxThread, VideoThread, SubtitleThread, RefreshThread;

    // Audio output (AudioOutput.cpp). Written by the audio callback; the
    // clock parts are atomics because the refresh and reports read them.
    SDL_AudioDeviceID AudioDevice = 0;
    int AudioRate = 0, AudioChannels = 0;
    int HardwareBufferSize = 0;  // bytes
    std::vector<uint8_t> AudioBlock;
    std::atomic<int> AudioBlockSize{0};
    std::atomic<int> AudioBlockIndex{0};
    std::atomic<double> AudioClock{0};
    std::atomic<int64_t> CallbackTime{0};  // us, start of the last callback
    PacketPtr AudioPacket;  // being decoded
    int64_t AudioCutUntil = AV_NOPTS_VALUE;  // audio callback: sound before it (us) is dropped
    std::atomic<bool> AudioFailed{false};    // the callback failed: silence until the stop
    // A playback whose device could not be opened plays its sound into
    // nothing, at the pace of a device, on a thread of its own.
    std::thread SilentAudioThread;
    std::atomic<bool> SilentAudioStop{false};
    bool AudioPacketPending = false;
    FramePtr AudioFrame;
    ResamplerPtr Resampler;
    int ResamplerFormat = -1, ResamplerRate = 0, ResamplerChannels = 0;
    // Sample ring for the audio display.
    static constexpr int kSampleRing = 131072;
    std::vector<int16_t> SampleRing = std::vector<int16_t>(kSampleRing);
    std::atomic<int> SampleRingIndex{0};
    std::mutex SampleRingLock;
    int LastDisplayStart = 0;

    // Picture queue (PictureQueue.cpp); guarded by PictureLock.
    std::mutex PictureLock;
    std::condition_variable PictureCond;
    TPictureEntry Pictures[2];
    int PictureCount = 0, ReadIndex = 0, WriteIndex = 0;
    double FrameTimer = 0;      // PictureLock
    bool Rebase = true;         // PictureLock: no picture shown since the start or a seek
    double LastFrameTime = -1;  // video thread; -1 unset
    double LastFrameDelay = 0;  // video thread
    double VideoClockPts = 0;   // PictureLock: expected time of the picture after the last decoded one
    // The picture on screen (PictureLock): redraws and CurrentFrame use it.
    FramePtr Displayed;
    double DisplayedTime = 0;
    double SkipRatio = 1;       // video thread and play thread, PictureLock
    double SkipCounter = 0;     // video thread
    bool ShowNextWhilePaused = false;  // video thread: the next queued picture is the one a seek asked for
    int64_t LastDts = INT64_MIN, LastPts = INT64_MIN;  // video thread: fault counting
    int DtsFaults = 0, PtsFaults = 0;

    // Video clock of the display: written by the play thread and at resume.
    std::atomic<double> CurrentPictureTime{0};
    std::atomic<double> CurrentPictureDrift{0};
    std::atomic<int64_t> CurrentPosition{-1};

    // Hook conversions (video thread).
    BitmapConverter HookConverter;
    ScalerContextPtr FromRgb;

    // Subpictures (4 entries), guarded by SubLock.
    static constexpr int kSubPictures = 4;
    std::mutex SubLock;
    std::condition_variable SubCond;
    TSubPicture SubPictures[kSubPictures];
    int SubCount = 0, SubReadIndex = 0, SubWriteIndex = 0;
    std::atomic<bool> SubtitleChanged{false};

    // Display (play thread).
    int SurfaceWidth = 0, SurfaceHeight = 0;
    std::atomic<int> AudioDisplayMode{0};  // 0 none, 1 waveform, 2 spectrum
    BgrPicture AudioPicture;
    int SpectrumColumn = 0;
    TDisplayRect LastRect;

    TPlaybackStats Stats;

    bool HasVideo() const { return VideoSt != nullptr; }
    bool HasAudio() const { return AudioSt != nullptr; }
};

}  // namespace quorvia
