// The player component: opening and stopping a playback, pause, resume and
// seek requests from the caller, and the component's own threads (play
// thread and event thread).
#include "player/FFPlayer.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>

#include "media/Loader.h"
#include "media/Logger.h"
#include "media/TextFormat.h"
#include "player/AudioSystem.h"
#include "player/Playback.h"
#include "player/PlayerMessages.h"

namespace quorvia {

namespace {

constexpr std::chrono::milliseconds kPauseWait{250};

bool IsSet(TManualResetEvent& event) { return event.WaitFor(std::chrono::milliseconds(0)); }

// The event channel whose handler is running on this thread, if any.
thread_local const void* tDeliveringChannel = nullptr;

}  // namespace

TCustomPlayer::TCustomPlayer(std::shared_ptr<IDispatcher> dispatcher)
    : dispatcher_(dispatcher ? std::move(dispatcher) : MainDispatcher())
{
}

TCustomPlayer::~TCustomPlayer()
{
    onFileOpen_ = nullptr;
    onPosition_ = nullptr;
    onState_ = nullptr;
    onHook_ = nullptr;
    Stop(true);
    JoinThreads();
}

const char* TCustomPlayer::Version() { return msg::player::Version; }

void TCustomPlayer::SetAspectRatio(float value)
{
    if (aspectRatio_.exchange(value) != value && playing_.load())
        playEvents_.Push({TPlayEventKind::AspectChange});
}

void TCustomPlayer::SetAudioVolume(TAudioVolume value)
{
    audioVolume_ = std::clamp(value, 0, kMaxAudioVolume);
}

std::string TCustomPlayer::LastErrMsg() const
{
    std::lock_guard<std::mutex> lock(errorLock_);
    return lastErrMsg_;
}

bool TCustomPlayer::Paused() const
{
    std::lock_guard<std::mutex> lock(playerLock_);
    return playback_ && playback_->Paused.load();
}

bool TCustomPlayer::AVLibLoaded() const { return FFLoader().Loaded(PlayerLibraries()); }

// The libraries are linked at build time: the folder names nothing to load.
bool TCustomPlayer::LoadAVLib(const std::string&)
{
    if (FFLoader().Load(PlayerLibraries())) return true;
    std::lock_guard<std::mutex> lock(errorLock_);
    lastErrMsg_ = FFLoader().LastError();
    FFLogger().Log(this, llError, lastErrMsg_);
    return false;
}

void TCustomPlayer::WaitPumping(const std::function<bool()>& done, int stepMs)
{
    const bool mainThread = dispatcher_->IsMainThread();
    while (!done()) {
        if (mainThread) dispatcher_->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

void TCustomPlayer::Deliver(const std::function<void()>& call)
{
    try {
        if (triggerInMain_)
            dispatcher_->RunAndWait(call);
        else
            call();
    } catch (const std::exception& e) {
        FFLogger().Log(this, llError, e.what());
    }
}

bool TCustomPlayer::Open(const std::string& fileName, IFrameSink* screen, bool startPaused)
{
    auto fail = [this](const std::string& text) {
        {
            std::lock_guard<std::mutex> lock(errorLock_);
            lastErrMsg_ = text;
        }
        FFLogger().Log(this, llError, text);
        return false;
    };
    if (!AVLibLoaded()) return fail(msg::player::LibrariesNotLoaded);
    Stop(true);
    JoinThreads();

    auto s = std::make_unique<TPlaybackState>();
    s->Player = this;
    s->Options = options_;
    options_ = TPlayOptions{};  // a playback consumes its options
    s->FileName = fileName;
    if (startPaused) {
        s->Paused = true;
        s->StartedPausedCount = 1;
    }
    if (!disableAudio_) {
        std::string error;
        if (!AcquireAudioSystem(audioDriver_, this, error))
            return fail(StrFormat(msg::player::CouldNotInitializeSdl,
                                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(screen)), error.c_str()));
        s->AudioSystemHeld = true;
    }
    currentPts_ = -1;
    lastReported_ = AV_NOPTS_VALUE;
    seekDone_.Set();
    pictureReady_.Set();
    seeking_ = false;
    playEvents_.Clear();
    // The events of this playback get their own ring and thread from the start
    // (the playback threads may report before Open returns).
    try {
        auto channel = std::make_shared<TEventChannel>();
        channel->Thread = std::thread([this, c = channel.get()] { EventThreadRun(*c); });
        std::lock_guard<std::mutex> lock(channelLock_);
        if (events_) retired_.push_back(std::move(events_));
        events_ = std::move(channel);
    } catch (const std::system_error&) {
        if (s->AudioSystemHeld) ReleaseAudioSystem();
        return fail(msg::player::CreateThreadFailed);
    }

    TPlaybackState& state = *s;
    try {
        state.DemuxThread = std::thread([&state] { playback::DemuxThreadRun(state); });
    } catch (const std::system_error&) {
        if (state.AudioSystemHeld) ReleaseAudioSystem();
        QueueEvent({TPlayerEventKind::Finish, 0, psStop});
        return fail(msg::player::CreateThreadFailed);
    }
    WaitPumping([&state] { return state.OpenResult.load() != 0; }, 10);
    if (state.OpenResult.load() < 0) {
        state.Abort = true;
        state.DemuxThread.join();
        playback::CloseStreams(state);
        if (state.AudioSystemHeld) ReleaseAudioSystem();
        QueueEvent({TPlayerEventKind::Finish, 0, psStop});
        return fail(state.OpenError);
    }

    if (!state.HasVideo() && !disableDisplay_) state.AudioDisplayMode = state.Options.AudioDisplayMode;
    try {
        state.RefreshThread = std::thread([&state] { playback::RefreshThreadRun(state); });
    } catch (const std::system_error&) {
        state.Abort = true;
        state.DemuxThread.join();
        playback::CloseStreams(state);
        if (state.AudioSystemHeld) ReleaseAudioSystem();
        QueueEvent({TPlayerEventKind::Finish, 0, psStop});
        return fail(msg::player::CreateThreadFailed);
    }
    fileName_ = fileName;
    screen_ = screen;
    {
        std::lock_guard<std::mutex> lock(playerLock_);
        playback_ = std::move(s);
    }
    if (onFileOpen_) {
        const int64_t duration = state.PictureSequence ? 0 : state.Duration;
        const int frameWidth = state.HasVideo() ? state.VideoSt->codecpar->width : -1;
        const int frameHeight = state.HasVideo() ? state.VideoSt->codecpar->height : -1;
        int sw = screenWidth_.load(), sh = screenHeight_.load();
        Deliver([&] { onFileOpen_(this, duration, frameWidth, frameHeight, sw, sh); });
        screenWidth_ = sw;
        screenHeight_ = sh;
    }
    if (screen && (screenWidth_.load() == 0 || screenHeight_.load() == 0)) {
        int w = 0, h = 0;
        screen->ClientSize(w, h);
        screenWidth_ = w;
        screenHeight_ = h;
    }
    if (screen) screen->SetListener(this);
    playing_ = true;
    playFinished_.Reset();
    {
        // A handler on the event thread may stop the player at once.
        std::lock_guard<std::mutex> lock(channelLock_);
        playThread_ = std::thread([this] { PlayThreadRun(); });
    }
    return true;
}

void TCustomPlayer::Stop(bool wait)
{
    if (playing_.load()) {
        bool paused = false;
        {
            std::lock_guard<std::mutex> lock(playerLock_);
            paused = playback_ && playback_->Paused.load();
        }
        if (paused) Resume();
        playEvents_.Push({TPlayEventKind::Quit});
    }
    if (!wait) return;
    JoinThreads();
}

void TCustomPlayer::JoinThreads()
{
    std::thread play;
    {
        std::lock_guard<std::mutex> lock(channelLock_);
        play = std::move(playThread_);
    }
    if (play.joinable()) {
        WaitPumping([this] { return IsSet(playFinished_); }, 10);
        play.join();
    }
    JoinEventThreads(true);
}

void TCustomPlayer::JoinEventThreads(bool wait)
{
    std::vector<std::shared_ptr<TEventChannel>> channels;
    {
        std::lock_guard<std::mutex> lock(channelLock_);
        channels.swap(retired_);
        if (events_ && (wait || events_->Done.load())) channels.push_back(std::move(events_));
    }
    std::vector<std::shared_ptr<TEventChannel>> keep;
    for (auto& channel : channels) {
        // The thread that delivers the event being handled here cannot be
        // waited for: it waits for this handler.
        if (channel.get() == tDeliveringChannel || (!wait && !channel->Done.load())) {
            keep.push_back(std::move(channel));
            continue;
        }
        WaitPumping([&channel] { return channel->Done.load(); }, 10);
        channel->Thread.join();
    }
    std::lock_guard<std::mutex> lock(channelLock_);
    for (auto& channel : keep) retired_.push_back(std::move(channel));
}

void TCustomPlayer::TogglePause()
{
    bool pause, video;
    {
        std::lock_guard<std::mutex> lock(playerLock_);
        if (!playback_) return;
        pause = !playback_->Paused.load();
        video = playback_->HasVideo();
    }
    if (!seekDone_.WaitFor(kPauseWait)) seekDone_.Set();
    if (pause && video && !pictureReady_.WaitFor(kPauseWait)) pictureReady_.Set();
    std::lock_guard<std::mutex> lock(playerLock_);
    if (!playback_) return;
    playback::ApplyPause(*playback_, pause);
}

void TCustomPlayer::Pause()
{
    if (!playing_.load() || Paused()) return;
    TogglePause();
    RaiseState(psPause);
}

void TCustomPlayer::Resume()
{
    if (!Paused()) return;
    TogglePause();
    RaiseState(psResume);
}

namespace {

// Stores a seek request unless one is pending; false when dropped.
bool RequestSeek(TPlaybackState& s, int flags, int64_t target, int64_t relative)
{
    std::lock_guard<std::mutex> lock(s.SeekLock);
    if (s.SeekRequested) return false;
    s.PausedAtSeek = s.Paused.load();
    s.SeekTarget = target;
    s.SeekRelative = relative;
    s.SeekFlags = flags & 0x0f;
    s.SeekRequested = true;
    return true;
}

}  // namespace

void TCustomPlayer::Seek(uint8_t flags, bool wait, int64_t position)
{
    bool video = false;
    {
        std::lock_guard<std::mutex> lock(playerLock_);
        if (!playback_) return;
        TPlaybackState& s = *playback_;
        int64_t relative = 0;
        if (!(flags & kSeekByBytes)) {
            if (s.Duration > 0 && position > s.Duration) position = s.Duration;
            relative = position <= 0 ? 1 : 0;
            if (s.StartTime != AV_NOPTS_VALUE) position += s.StartTime;
        }
        {
            std::lock_guard<std::mutex> seekLock(s.SeekLock);
            if (s.SeekRequested) return;  // a pending seek is not replaced
        }
        seeking_ = true;
        seekDone_.Reset();
        if (!RequestSeek(s, flags, position, relative)) return;
        video = s.HasVideo();
    }
    if (wait)
        WaitPumping([this, video] { return IsSet(seekDone_) && (!video || IsSet(pictureReady_)); }, 10);
}

void TCustomPlayer::SeekRelative(uint8_t flags, bool wait, double offset)
{
    bool video = false;
    {
        std::lock_guard<std::mutex> lock(playerLock_);
        if (!playback_) return;
        TPlaybackState& s = *playback_;
        int64_t target, relative;
        if (flags & kSeekByBytes) {
            const double rate = s.BitRate > 0 ? s.BitRate / 8.0 : 180000.0;
            relative = std::llround(offset * rate);
            // The byte position of the picture on screen stands for the read
            // position, which belongs to the demux thread.
            const int64_t here = std::max<int64_t>(0, s.CurrentPosition.load());
            target = here + relative;
        } else {
            target = std::llround((playback::MasterClock(s) + offset) * 1000000.0);
            relative = std::llround(offset * 1000000.0);
        }
        {
            std::lock_guard<std::mutex> seekLock(s.SeekLock);
            if (s.SeekRequested) return;
        }
        seeking_ = true;
        seekDone_.Reset();
        if (!RequestSeek(s, flags, target, relative)) return;
        video = s.HasVideo();
    }
    if (wait)
        WaitPumping([this, video] { return IsSet(seekDone_) && (!video || IsSet(pictureReady_)); }, 10);
}

const BgrPicture& TCustomPlayer::CurrentFrame(int64_t* position)
{
    if (position) *position = -1;
    std::lock_guard<std::mutex> lock(playerLock_);
    if (!playback_ || !playback_->HasVideo()) {
        emptyPicture_.Clear();
        return emptyPicture_;
    }
    TPlaybackState& s = *playback_;
    const int width = s.VideoSt->codecpar->width, height = s.VideoSt->codecpar->height;
    FramePtr ref(av_frame_alloc());
    double time = 0;
    bool have = false;
    {
        std::lock_guard<std::mutex> pictureLock(s.PictureLock);
        if (s.Displayed && ref && av_frame_ref(ref.get(), s.Displayed.get()) >= 0) {
            have = true;
            time = s.DisplayedTime;
        }
    }
    BgrPicture& picture = snapshotConverter_.Bitmap();
    if (!have) {
        std::lock_guard<BgrPicture> pictureLock(picture);
        picture.SetSize(width, height);
        picture.Fill(0, 0, 0);
        return picture;
    }
    if (!snapshotConverter_.ConvertToBitmap(ref.get(), picture, width, height)) {
        std::lock_guard<BgrPicture> pictureLock(picture);
        picture.SetSize(0, 0);
        return picture;
    }
    if (position) {
        *position = std::llround(time * 1000000.0);
        if (s.StartTime != AV_NOPTS_VALUE) *position -= s.StartTime;
    }
    return picture;
}

namespace {

TPlayerStatistics StatisticsOf(const TPlaybackStats& stats)
{
    TPlayerStatistics out;
    out.Shown = stats.Shown.load();
    out.Dropped = stats.Dropped.load();
    out.SyncSamples = stats.SyncSamples.load();
    out.SyncMaxMs = stats.SyncMaxMs.load();
    out.SyncMeanMs = out.SyncSamples > 0 ? stats.SyncSumMs.load() / out.SyncSamples : 0;
    return out;
}

}  // namespace

TPlayerStatistics TCustomPlayer::Statistics() const
{
    std::lock_guard<std::mutex> lock(playerLock_);
    return playback_ ? StatisticsOf(playback_->Stats) : lastStats_;
}

void TCustomPlayer::SetAudioTap(TAudioTap tap)
{
    std::lock_guard<std::mutex> lock(tapLock_);
    audioTap_ = std::move(tap);
}

void TCustomPlayer::AudioTapped(const uint8_t* data, int length, int64_t callbackTime, int rate, int channels)
{
    std::lock_guard<std::mutex> lock(tapLock_);
    if (audioTap_) audioTap_(data, length, callbackTime, rate, channels);
}

void TCustomPlayer::CallHook(BgrPicture& picture, int64_t pts)
{
    if (onHook_) onHook_(this, picture, pts);
}

void TCustomPlayer::SinkResized(int width, int height)
{
    screenWidth_ = width;
    screenHeight_ = height;
    if (playing_.load()) playEvents_.Push({TPlayEventKind::Resize, width, height});
}

void TCustomPlayer::SinkExposed()
{
    if (playing_.load()) playEvents_.Push({TPlayEventKind::Expose});
}

// --- Events ---------------------------------------------------------------

void TCustomPlayer::QueueEvent(const TPlayerEvent& event)
{
    std::lock_guard<std::mutex> lock(channelLock_);
    if (events_) events_->Ring.Push(event);
}

void TCustomPlayer::RaiseState(TPlayState state)
{
    state_ = state;
    if (onState_)
        QueueEvent({TPlayerEventKind::State, 0, state});
    else if (state == psStop)
        QueueEvent({TPlayerEventKind::Finish, 0, state});
}

void TCustomPlayer::EventThreadRun(TEventChannel& channel)
{
    auto deliver = [this, &channel](const std::function<void()>& call) {
        Deliver([&] {
            const void* outer = tDeliveringChannel;
            tDeliveringChannel = &channel;
            try {
                call();
            } catch (...) {
                tDeliveringChannel = outer;
                throw;
            }
            tDeliveringChannel = outer;
        });
    };
    for (;;) {
        const std::optional<TPlayerEvent> event = channel.Ring.Take();
        if (!event) {
            channel.Ring.Wait(std::chrono::milliseconds(100));
            continue;
        }
        if (event->Kind == TPlayerEventKind::Finish) break;
        if (event->Kind == TPlayerEventKind::Position) {
            if (onPosition_) deliver([this, pts = event->Position] { onPosition_(this, pts); });
        } else {
            if (onState_) deliver([this, st = event->State] { onState_(this, st); });
            if (event->State == psStop) break;
        }
    }
    ReleaseSdlThreadState();  // a handler may have opened a file from here
    channel.Done = true;
}

void TCustomPlayer::ReportPosition(TPlaybackState& s)
{
    if (s.PictureSequence) return;
    double clock;
    if (s.HasVideo())
        clock = playback::VideoClock(s);
    else if (s.HasAudio())
        clock = playback::AudioClock(s);
    else
        return;
    int64_t position = std::llround(clock * 1000000.0);
    if (s.StartTime != AV_NOPTS_VALUE) position -= s.StartTime;
    if (!s.HasVideo() && s.AudioDuration > 0 && position >= s.AudioDuration && s.Duration > position)
        position = s.Duration;
    currentPts_ = position;

    int64_t reported = position;
    if (s.Duration > 0 && reported >= s.Duration) {
        reported = s.Duration;
        if (lastReported_.load() != s.Duration) lastReported_ = 0;
    }
    const int64_t last = lastReported_.load();
    if (last == AV_NOPTS_VALUE || std::llabs(reported - last) > 10000) {
        lastReported_ = reported;
        if (onPosition_) QueueEvent({TPlayerEventKind::Position, reported, psPlay});
    }

    if (!s.LiveCapture && !s.EndReported.load() && s.EndReached.load()) {
        RaiseState(psEnd);
        if (s.HasVideo()) s.EndReported = true;
    }

    if (s.Options.RangeLength != AV_NOPTS_VALUE) {
        const int64_t start = s.Options.StartTime;
        const int64_t limit = (start != AV_NOPTS_VALUE ? start : 0) + s.Options.RangeLength;
        if (position >= limit) {
            if (s.Options.EndAction == kEndActionRewind) {
                int64_t target = start != AV_NOPTS_VALUE ? start : 0;
                const int flags = start != AV_NOPTS_VALUE ? 0 : kSeekAny;
                const int64_t relative = target <= 0 ? 1 : 0;
                if (s.StartTime != AV_NOPTS_VALUE) target += s.StartTime;
                if (RequestSeek(s, flags, target, relative)) {
                    seeking_ = true;
                    seekDone_.Reset();
                }
            } else {
                playEvents_.Push({TPlayEventKind::Quit});
            }
        }
    }
}

// --- Play thread ----------------------------------------------------------

void TCustomPlayer::TearDown()
{
    if (!playback_) return;
    TPlaybackState& s = *playback_;
    s.Abort = true;
    if (s.RefreshThread.joinable()) s.RefreshThread.join();
    if (s.DemuxThread.joinable()) s.DemuxThread.join();
    playback::CloseStreams(s);
    if (screen_) screen_->SetListener(nullptr);
    if (s.AudioSystemHeld) ReleaseAudioSystem();
    lastStats_ = StatisticsOf(s.Stats);
    playback_.reset();
    playing_ = false;
}

void TCustomPlayer::HandlePlayEvent(const TPlayEvent& event, bool& quit)
{
    std::lock_guard<std::mutex> lock(playerLock_);
    if (!playback_) {
        quit = true;
        return;
    }
    TPlaybackState& s = *playback_;
    switch (event.Kind) {
    case TPlayEventKind::Quit:
        TearDown();
        quit = true;
        break;
    case TPlayEventKind::Refresh:
        playback::VideoRefresh(s, true);
        s.RefreshPending = false;
        break;
    case TPlayEventKind::Resize:
    case TPlayEventKind::Expose:
    case TPlayEventKind::AspectChange:
        playback::VideoRefresh(s, false);
        break;
    }
}

void TCustomPlayer::PlayThreadRun()
{
    RaiseState(psPlay);
    {
        std::lock_guard<std::mutex> lock(playerLock_);
        if (playback_) playback_->PlayStarted = true;
    }
    try {
        bool quit = false;
        while (!quit) HandlePlayEvent(playEvents_.Wait(), quit);
    } catch (const std::exception& e) {
        FFLogger().Log(this, llError, std::string(msg::player::PlayThreadException) + e.what());
        std::lock_guard<std::mutex> lock(playerLock_);
        TearDown();
    }
    RaiseState(psStop);
    playFinished_.Set();
}

}  // namespace quorvia
