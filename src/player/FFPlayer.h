#pragma once
// The media player every preview uses: plays one file into a frame sink,
// with sound, play/pause/resume/stop/seek, a per-picture hook, a grab of the
// picture on screen and five events (file open, position, state, error, hook).
//
// Threads: the operations may be called from any thread (normally the
// user-interface thread). They post commands to the player's play thread,
// which owns the playback and applies them in order; none of them waits on
// the user-interface thread or runs its events. Open waits for the file to
// open (BeginOpen does not); Stop with wait is bounded. OnFileOpen,
// OnPosition, OnState and OnError are posted in order to the user-interface
// thread through the injected dispatcher while TriggerEventInMainThread is
// set, otherwise run on the player's event thread; OnHook runs on the video
// decoding thread. The handlers form one set that is replaced as a whole;
// a delivery reads the set current when it runs. Getters never block on a
// playback's threads.
// The playback machinery and its threads: PlaybackState.h.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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
#include "player/EventWorker.h"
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

// An Open on its way to the play thread.
struct TOpenRequest {
    std::string FileName;
    IFrameSink* Screen = nullptr;
    bool StartPaused = false;
    TPlayOptions Options;
    uint64_t Id = 0;  // answered through the player's open outcomes
};

class TCustomPlayer : private IFrameSinkListener {
public:
    explicit TCustomPlayer(std::shared_ptr<IDispatcher> dispatcher = nullptr);
    ~TCustomPlayer() override;
    TCustomPlayer(const TCustomPlayer&) = delete;
    TCustomPlayer& operator=(const TCustomPlayer&) = delete;

    static const char* Version();

    // The event handlers, replaced as one set.
    struct THandlers {
        TFileOpenEvent OnFileOpen;
        TPositionEvent OnPosition;
        TPlayStateEvent OnState;
        TPlayErrorEvent OnError;
        THookEvent OnHook;
    };
    void SetOnFileOpen(TFileOpenEvent handler);
    void SetOnPosition(TPositionEvent handler);
    void SetOnState(TPlayStateEvent handler);
    void SetOnError(TPlayErrorEvent handler);
    void SetOnHook(THookEvent handler);
    // Removes every handler; no handler starts after this returns (a hook
    // already running on the video thread finishes).
    void ClearHandlers();

    // Properties.
    float AspectRatio() const { return aspectRatio_.load(); }
    void SetAspectRatio(float value);
    TAudioDriver AudioDriver() const { return audioDriver_.load(); }
    void SetAudioDriver(TAudioDriver value) { audioDriver_ = value; }
    TAudioVolume AudioVolume() const { return audioVolume_.load(); }
    void SetAudioVolume(TAudioVolume value);
    bool DisableAudio() const { return disableAudio_.load(); }
    void SetDisableAudio(bool value) { disableAudio_ = value; }
    bool DisableVideo() const { return disableVideo_.load(); }
    void SetDisableVideo(bool value) { disableVideo_ = value; }
    bool DisableDisplay() const { return disableDisplay_.load(); }
    void SetDisableDisplay(bool value) { disableDisplay_ = value; }
    bool Mute() const { return mute_.load(); }
    void SetMute(bool value) { mute_ = value; }
    int FrameWidth() const { return frameWidth_.load(); }
    void SetFrameWidth(int value) { frameWidth_ = value; }
    int FrameHeight() const { return frameHeight_.load(); }
    void SetFrameHeight(int value) { frameHeight_ = value; }
    bool Hook() const { return hook_.load(); }
    void SetHook(bool value) { hook_ = value; }
    int ScreenWidth() const { return screenWidth_.load(); }
    void SetScreenWidth(int value) { screenWidth_ = value; }
    int ScreenHeight() const { return screenHeight_.load(); }
    void SetScreenHeight(int value) { screenHeight_ = value; }
    bool TriggerEventInMainThread() const { return triggerInMain_.load(); }
    void SetTriggerEventInMainThread(bool value) { triggerInMain_ = value; }
    TVideoDriver VideoDriver() const { return videoDriver_; }
    void SetVideoDriver(TVideoDriver value) { videoDriver_ = value; }

    // Playback options for the next Open (start time, play range, end
    // action, flip...); taken by Open and set back to the defaults. Set them
    // from the thread that opens.
    TPlayOptions& PlayOptions() { return options_; }

    int64_t CurrentPTS() const { return currentPts_.load(); }
    std::string LastErrMsg() const;
    TPlayState State() const { return state_.load(); }
    // A playback is open (or opening) and not stopped.
    bool Playing() const { return playing_.load(); }
    // Pause asked and not resumed (the play thread applies it in order).
    bool Paused() const { return paused_.load(); }

    bool AVLibLoaded() const;
    bool LoadAVLib(const std::string& folder);

    // Opens and starts playing; returns once the file has opened or failed
    // (LastErrMsg tells why). Waits for the play thread only.
    bool Open(const std::string& fileName, IFrameSink* screen, bool startPaused = false);
    // The same without waiting: false only when the open cannot even start;
    // the outcome arrives as OnFileOpen, or as OnError when the file fails.
    bool BeginOpen(const std::string& fileName, IFrameSink* screen, bool startPaused = false);
    // Ends the playback (or an open in progress). With wait, returns once the
    // playback is gone or after kStopWait: after it no picture reaches the
    // sink and no hook runs. From a playback thread or a handler on the
    // event thread it never waits.
    void Stop(bool wait);
    void Pause();
    void Resume();
    // With wait, returns once the new picture is ready (bounded by kSeekWait).
    void Seek(uint8_t flags, bool wait, int64_t position);
    void SeekRelative(uint8_t flags, bool wait, double offset);
    // The picture on screen at the video size (empty when there is none);
    // the picture belongs to the player and is reused.
    const BgrPicture& CurrentFrame(int64_t* position = nullptr);

    TPlayerStatistics Statistics() const;
    void SetAudioTap(TAudioTap tap);

    static constexpr std::chrono::milliseconds kStopWait{2000};
    static constexpr std::chrono::milliseconds kSeekWait{5000};

    // --- Used by the playback threads -----------------------------------
    void RaiseState(TPlayState state);
    void ReportPosition(TPlaybackState& s);
    void PushPlayEvent(const TPlayEvent& event);
    void SetPictureReady() { pictureReady_.Set(); }
    void ResetPictureReady() { pictureReady_.Reset(); }
    void SetSeekDone() { seekDone_.Set(); }
    void ClearSeeking() { seeking_ = false; }
    bool Seeking() const { return seeking_.load(); }
    bool HookWanted() const;
    void CallHook(BgrPicture& picture, int64_t pts);
    IFrameSink* Screen() const { return screen_.load(); }
    TAudioDriver OpenAudioDriver() const { return audioDriver_.load(); }
    void AudioTapped(const uint8_t* data, int length, int64_t callbackTime, int rate, int channels);
    bool DisplayDisabled() const { return disableDisplay_.load(); }
    int WantedScreenWidth() const { return screenWidth_.load(); }
    int WantedScreenHeight() const { return screenHeight_.load(); }
    // A playback thread failed: logged, kept as LastErrMsg, raised as the
    // error event, and the playback is stopped. Any thread; never blocks.
    void PlaybackFailed(const std::string& text);

private:
    void SinkResized(int width, int height) override;
    void SinkExposed() override;

    // Play thread.
    void PlayThreadRun();
    void HandlePlayEvent(TPlayEvent& event, bool& shutdown);
    void StartOpen(const std::shared_ptr<TOpenRequest>& request);
    void FinishOpen();
    void StartPictures();
    void AbandonOpen(const std::string& error);
    void TearDown();
    void ApplySeek(const TPlayEvent& event);
    void ApplySeekRelative(const TPlayEvent& event);
    bool EnsurePlayThread();
    void Post(TPlayEvent event);
    void AnswerOpen(uint64_t id, bool ok);
    bool OnPlaybackThread() const;

    // Events.
    std::shared_ptr<const THandlers> Handlers() const;
    void ChangeHandlers(const std::function<void(THandlers&)>& change);
    void QueueEvent(TPlayerEvent event);
    void DrainEvents();
    void DeliverEvent(const TPlayerEvent& event);
    // Posts a seek; with wait, returns once its picture is ready (bounded).
    void PostSeek(TPlayEvent command, bool wait);

    std::shared_ptr<IDispatcher> dispatcher_;
    mutable std::mutex handlersLock_;
    std::shared_ptr<const THandlers> handlers_;

    std::atomic<float> aspectRatio_{0};
    std::atomic<TAudioDriver> audioDriver_{adDefault};
    std::atomic<TAudioVolume> audioVolume_{kMaxAudioVolume};
    std::atomic<bool> disableAudio_{false}, disableVideo_{false}, disableDisplay_{false};
    std::atomic<bool> mute_{false};
    std::atomic<int> frameWidth_{0}, frameHeight_{0};
    std::atomic<bool> hook_{false};
    std::atomic<int> screenWidth_{0}, screenHeight_{0};
    std::atomic<bool> triggerInMain_{true};
    TVideoDriver videoDriver_ = vdDefault;
    TPlayOptions options_;

    std::atomic<int64_t> currentPts_{-1};
    std::atomic<int64_t> lastReported_{AV_NOPTS_VALUE};
    std::atomic<TPlayState> state_{psStop};
    mutable std::mutex errorLock_;
    std::string lastErrMsg_;

    // Caller's view, changed at once by the operations.
    std::atomic<bool> playing_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> seeking_{false};
    std::atomic<IFrameSink*> screen_{nullptr};

    // Play thread only.
    std::shared_ptr<TPlaybackState> playback_;  // playing
    std::shared_ptr<TPlaybackState> opening_;   // file being opened
    std::shared_ptr<TOpenRequest> openRequest_;
    std::vector<TPlayEvent> deferred_;          // commands that wait for the open
    uint64_t playbackOpenId_ = 0;               // the open that made playback_
    std::atomic<uint64_t> generation_{0};
    std::string fileName_;

    // The playback as the getters see it.
    mutable std::mutex publishLock_;
    std::shared_ptr<TPlaybackState> published_;
    TPlayerStatistics lastStats_;  // publishLock_

    TManualResetEvent seekDone_{true};
    TManualResetEvent pictureReady_{true};

    // Answers to waiting callers (Open and Stop with wait).
    std::mutex answerLock_;
    std::condition_variable answered_;
    uint64_t openIds_ = 0;                       // answerLock_
    std::vector<std::pair<uint64_t, bool>> openOutcomes_;  // answerLock_
    uint64_t stopTickets_ = 0, stopsDone_ = 0;   // answerLock_

    TPlayEventQueue commands_;
    std::mutex threadLock_;  // playThread_
    std::thread playThread_;
    std::thread::id playThreadId_;

    TEventRing events_;
    std::atomic<bool> drainOnMain_{true};  // where the last drain was sent
    // Posted deliveries find the player through this link; the destructor cuts it.
    struct TLink {
        std::atomic<TCustomPlayer*> Player{nullptr};
    };
    std::shared_ptr<TLink> link_;
    TEventWorker eventWorker_;

    // CurrentFrame's picture and converter (caller thread).
    BitmapConverter snapshotConverter_;
    BgrPicture emptyPicture_;

    std::mutex tapLock_;
    std::shared_ptr<const TAudioTap> audioTap_;
};

// The player the windows create: TCustomPlayer as it is used, with nothing added.
class TFFPlayer : public TCustomPlayer {
public:
    using TCustomPlayer::TCustomPlayer;
};

}  // namespace quorvia
