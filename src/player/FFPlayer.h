#pragma once
// The media player every preview uses: plays one file into a frame sink,
// with sound, play/pause/resume/stop/seek, a per-picture hook, a grab of the
// picture on screen and four events (file open, position, state, hook).
//
// Threads: the operations are called from one caller thread (normally the
// user-interface thread). OnFileOpen, OnPosition and OnState run on the
// user-interface thread through the injected dispatcher while
// TriggerEventInMainThread is set, otherwise on the player's event thread;
// OnHook runs on the video decoding thread. Every wait the caller makes
// (Open, Seek with wait, Stop with wait) keeps running the dispatcher's
// pending calls, so an event on its way to the caller cannot deadlock it.
// The playback machinery and its threads: PlaybackState.h.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/BgrPicture.h"
#include "app/Dispatcher.h"
#include "media/BitmapConverter.h"
#include "app/ManualResetEvent.h"
#include "player/EventRing.h"
#include "player/FrameSink.h"
#include "player/PlayEvents.h"
#include "player/PlaybackState.h"
#include "player/PlayerTypes.h"

namespace quorvia {

// Figures of the current (or last) playback.
struct TPlayerStatistics {
    int64_t Shown = 0;
    int64_t Dropped = 0;
    int64_t SyncSamples = 0;
    double SyncMaxMs = 0;   // largest |video clock - audio clock| at display time
    double SyncMeanMs = 0;
};

// Receives every block handed to the audio device: the bytes (signed 16-bit,
// interleaved), the system time in microseconds at the start of the callback
// and the device's rate and channels. Runs on the audio thread.
using TAudioTap = std::function<void(const uint8_t* data, int length, int64_t callbackTime,
                                     int rate, int channels)>;

class TCustomPlayer : private IFrameSinkListener {
public:
    explicit TCustomPlayer(std::shared_ptr<IDispatcher> dispatcher = nullptr);
    ~TCustomPlayer() override;
    TCustomPlayer(const TCustomPlayer&) = delete;
    TCustomPlayer& operator=(const TCustomPlayer&) = delete;

    static const char* Version();

    void SetOnFileOpen(TFileOpenEvent handler) { onFileOpen_ = std::move(handler); }
    void SetOnPosition(TPositionEvent handler) { onPosition_ = std::move(handler); }
    void SetOnState(TPlayStateEvent handler) { onState_ = std::move(handler); }
    void SetOnHook(THookEvent handler) { onHook_ = std::move(handler); }

    // Properties.
    float AspectRatio() const { return aspectRatio_.load(); }
    void SetAspectRatio(float value);
    TAudioDriver AudioDriver() const { return audioDriver_; }
    void SetAudioDriver(TAudioDriver value) { audioDriver_ = value; }
    TAudioVolume AudioVolume() const { return audioVolume_.load(); }
    void SetAudioVolume(TAudioVolume value);
    bool DisableAudio() const { return disableAudio_; }
    void SetDisableAudio(bool value) { disableAudio_ = value; }
    bool DisableVideo() const { return disableVideo_; }
    void SetDisableVideo(bool value) { disableVideo_ = value; }
    bool DisableDisplay() const { return disableDisplay_; }
    void SetDisableDisplay(bool value) { disableDisplay_ = value; }
    bool Mute() const { return mute_.load(); }
    void SetMute(bool value) { mute_ = value; }
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int value) { frameWidth_ = value; }
    int FrameHeight() const { return frameHeight_; }
    void SetFrameHeight(int value) { frameHeight_ = value; }
    bool Hook() const { return hook_.load(); }
    void SetHook(bool value) { hook_ = value; }
    int ScreenWidth() const { return screenWidth_.load(); }
    void SetScreenWidth(int value) { screenWidth_ = value; }
    int ScreenHeight() const { return screenHeight_.load(); }
    void SetScreenHeight(int value) { screenHeight_ = value; }
    bool TriggerEventInMainThread() const { return triggerInMain_; }
    void SetTriggerEventInMainThread(bool value) { triggerInMain_ = value; }
    TVideoDriver VideoDriver() const { return videoDriver_; }
    void SetVideoDriver(TVideoDriver value) { videoDriver_ = value; }

    // Playback options for the next Open (start time, play range, end
    // action, flip...); set back to the defaults after every playback.
    TPlayOptions& PlayOptions() { return options_; }

    int64_t CurrentPTS() const { return currentPts_.load(); }
    std::string LastErrMsg() const;
    TPlayState State() const { return state_.load(); }
    bool Playing() const { return playing_.load(); }
    bool Paused() const;

    bool AVLibLoaded() const;
    bool LoadAVLib(const std::string& folder);

    bool Open(const std::string& fileName, IFrameSink* screen, bool startPaused = false);
    void Stop(bool wait);
    void Pause();
    void Resume();
    void Seek(uint8_t flags, bool wait, int64_t position);
    void SeekRelative(uint8_t flags, bool wait, double offset);
    // The picture on screen at the video size (empty when there is none);
    // the picture belongs to the player and is reused.
    const BgrPicture& CurrentFrame(int64_t* position = nullptr);

    TPlayerStatistics Statistics() const;
    void SetAudioTap(TAudioTap tap);

    // --- Used by the playback threads -----------------------------------
    void RaiseState(TPlayState state);
    void ReportPosition(TPlaybackState& s);
    void PushPlayEvent(const TPlayEvent& event) { playEvents_.Push(event); }
    void SetPictureReady() { pictureReady_.Set(); }
    void ResetPictureReady() { pictureReady_.Reset(); }
    void SetSeekDone() { seekDone_.Set(); }
    void ClearSeeking() { seeking_ = false; }
    bool Seeking() const { return seeking_.load(); }
    bool HookWanted() const { return hook_.load() && static_cast<bool>(onHook_); }
    void CallHook(BgrPicture& picture, int64_t pts);
    IFrameSink* Screen() const { return screen_; }
    TAudioDriver OpenAudioDriver() const { return audioDriver_; }
    void AudioTapped(const uint8_t* data, int length, int64_t callbackTime, int rate, int channels);
    bool DisplayDisabled() const { return disableDisplay_; }
    int WantedScreenWidth() const { return screenWidth_.load(); }
    int WantedScreenHeight() const { return screenHeight_.load(); }

private:
    void SinkResized(int width, int height) override;
    void SinkExposed() override;

    void PlayThreadRun();
    struct TEventChannel;
    void EventThreadRun(TEventChannel& channel);
    // Joins the event threads that have finished; with wait, all of them
    // (never the one delivering the event the caller is handling).
    void JoinEventThreads(bool wait);
    void HandlePlayEvent(const TPlayEvent& event, bool& quit);
    void TearDown();
    void TogglePause();
    void Deliver(const std::function<void()>& call);
    // Waits for done() while keeping the dispatcher's queue moving.
    void WaitPumping(const std::function<bool()>& done, int stepMs);
    void JoinThreads();
    void QueueEvent(const TPlayerEvent& event);

    std::shared_ptr<IDispatcher> dispatcher_;
    TFileOpenEvent onFileOpen_;
    TPositionEvent onPosition_;
    TPlayStateEvent onState_;
    THookEvent onHook_;

    std::atomic<float> aspectRatio_{0};
    TAudioDriver audioDriver_ = adDefault;
    std::atomic<TAudioVolume> audioVolume_{kMaxAudioVolume};
    bool disableAudio_ = false, disableVideo_ = false, disableDisplay_ = false;
    std::atomic<bool> mute_{false};
    int frameWidth_ = 0, frameHeight_ = 0;
    std::atomic<bool> hook_{false};
    std::atomic<int> screenWidth_{0}, screenHeight_{0};
    bool triggerInMain_ = true;
    TVideoDriver videoDriver_ = vdDefault;
    TPlayOptions options_;

    std::atomic<int64_t> currentPts_{-1};
    std::atomic<int64_t> lastReported_{AV_NOPTS_VALUE};
    std::atomic<TPlayState> state_{psStop};
    mutable std::mutex errorLock_;
    std::string lastErrMsg_;

    std::unique_ptr<TPlaybackState> playback_;  // play thread and caller, under playerLock_
    mutable std::mutex playerLock_;
    std::atomic<bool> playing_{false};
    std::atomic<bool> seeking_{false};
    IFrameSink* screen_ = nullptr;
    std::string fileName_;

    TManualResetEvent seekDone_{true};
    TManualResetEvent pictureReady_{true};
    TManualResetEvent playFinished_{true};

    TPlayEventQueue playEvents_;
    std::thread playThread_;  // channelLock_
    // One event ring and thread per playback. A handler may stop the player
    // or open another file: the thread delivering to it cannot be joined
    // then, so it is kept (retired) and joined once it has finished.
    struct TEventChannel {
        TEventRing Ring;
        std::atomic<bool> Done{false};
        std::thread Thread;
    };
    std::mutex channelLock_;  // events_ (the pointer), retired_, playThread_
    std::shared_ptr<TEventChannel> events_;
    std::vector<std::shared_ptr<TEventChannel>> retired_;

    // CurrentFrame's picture and converter (caller thread).
    BitmapConverter snapshotConverter_;
    BgrPicture emptyPicture_;

    TPlayerStatistics lastStats_;  // playerLock_

    std::mutex tapLock_;
    TAudioTap audioTap_;
};

// The component the forms place: TCustomPlayer with its properties published.
class TFFPlayer : public TCustomPlayer {
public:
    using TCustomPlayer::TCustomPlayer;
};

}  // namespace quorvia
