// The player component: the caller's operations post commands to the play
// thread, which owns the playback (opening, pause, seek, refresh, teardown)
// and applies them in order; events go out through the event queue to the
// user-interface thread or the player's event thread.
#include "player/FFPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>

#include "media/ExceptionText.h"
#include "media/Loader.h"
#include "media/Logger.h"
#include "media/TextFormat.h"
#include "player/AudioSystem.h"
#include "player/Playback.h"
#include "player/PlayerMessages.h"
#include "player/ThreadGuard.h"

namespace quorvia {

namespace {

// Polls without blocking: a zero wait returns at once with the event's current state.
bool IsSet(TManualResetEvent& event) { return event.WaitFor(std::chrono::milliseconds(0)); }

// The player whose playback thread (or play thread) this is, if any: such a
// thread must never wait for the playback to stop.
thread_local const TCustomPlayer* tPlaybackOf = nullptr;

// Copies the atomic counters into a plain snapshot; the mean is the sum divided by the samples,
// e.g. 30 ms over 3 samples gives 10, and 0 when no sample was taken.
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

// Read under SeekLock, the lock RequestSeek writes under, so the answer matches what the demux
// thread sees.
bool SeekPending(TPlaybackState& s)
{
    std::lock_guard<std::mutex> lock(s.SeekLock);
    return s.SeekRequested;
}

// Stores a seek request unless one is pending; false when dropped.
bool RequestSeek(TPlaybackState& s, int flags, int64_t target, int64_t relative)
{
    std::lock_guard<std::mutex> lock(s.SeekLock);
    // A request not yet taken by the demux thread wins; the newer one is dropped rather than
    // overwriting it.
    if (s.SeekRequested) return false;
    // The pause state at the moment of the request is stored with it.
    s.PausedAtSeek = s.Paused.load();
    s.SeekTarget = target;
    s.SeekRelative = relative;
    // Only the low four bits of the flags are stored.
    s.SeekFlags = flags & 0x0f;
    s.SeekRequested = true;
    s.SeekWake.notify_all();
    return true;
}

// Tells every thread of the playback to end; the demux thread's last wait
// is on the picture condition.
void AbortPlayback(TPlaybackState& s)
{
    // Abort is set before the wakes, and each notify happens under its lock, so a waiter cannot
    // check the flag and then miss the wake.
    s.Abort = true;
    {
        std::lock_guard<std::mutex> lock(s.SeekLock);
        s.SeekWake.notify_all();
    }
    std::lock_guard<std::mutex> lock(s.PictureLock);
    s.PictureCond.notify_all();
}

}  // namespace

// A null dispatcher falls back to MainDispatcher(). The handlers start as an empty set, and the
// link points back here so posted drains can reach the player until the destructor clears it.
TCustomPlayer::TCustomPlayer(std::shared_ptr<IDispatcher> dispatcher)
    : dispatcher_(dispatcher ? std::move(dispatcher) : MainDispatcher()),
      handlers_(std::make_shared<const THandlers>()),
      link_(std::make_shared<TLink>())
{
    link_->Player = this;
}

// Handlers are cleared first so no user code runs during teardown. Stop(true) ends the playback,
// then the play thread is sent Shutdown and joined. The link is cut before the event worker
// closes, so drains still queued find no player.
TCustomPlayer::~TCustomPlayer()
{
    ClearHandlers();
    Stop(true);
    std::thread play;
    {
        std::lock_guard<std::mutex> lock(threadLock_);
        // Moved out under threadLock_, so Post and Stop afterwards see no joinable thread and push
        // nothing more.
        play = std::move(playThread_);
    }
    if (play.joinable()) {
        commands_.Push({TPlayEventKind::Shutdown});
        play.join();
    }
    link_->Player = nullptr;
    eventWorker_.Close();
}

const char* TCustomPlayer::Version() { return msg::player::Version; }

// --- Handlers ---------------------------------------------------------------

std::shared_ptr<const TCustomPlayer::THandlers> TCustomPlayer::Handlers() const
{
    // Only the pointer is copied under the lock; the caller's copy keeps that set alive even if it
    // is replaced meanwhile.
    std::lock_guard<std::mutex> lock(handlersLock_);
    return handlers_;
}

// Copy-on-write: the current set is copied, changed and swapped in whole under the lock. A
// delivery holding the old pointer never sees a half-changed set, and concurrent setters are
// serialized.
void TCustomPlayer::ChangeHandlers(const std::function<void(THandlers&)>& change)
{
    std::lock_guard<std::mutex> lock(handlersLock_);
    auto next = std::make_shared<THandlers>(*handlers_);
    change(*next);
    handlers_ = std::move(next);
}

void TCustomPlayer::SetOnFileOpen(TFileOpenEvent handler)
{
    // The lambda runs inside ChangeHandlers before it returns, so capturing the handler by
    // reference is enough.
    ChangeHandlers([&](THandlers& h) { h.OnFileOpen = std::move(handler); });
}
void TCustomPlayer::SetOnPosition(TPositionEvent handler)
{
    ChangeHandlers([&](THandlers& h) { h.OnPosition = std::move(handler); });
}
void TCustomPlayer::SetOnState(TPlayStateEvent handler)
{
    ChangeHandlers([&](THandlers& h) { h.OnState = std::move(handler); });
}
void TCustomPlayer::SetOnError(TPlayErrorEvent handler)
{
    ChangeHandlers([&](THandlers& h) { h.OnError = std::move(handler); });
}
void TCustomPlayer::SetOnHook(THookEvent handler)
{
    ChangeHandlers([&](THandlers& h) { h.OnHook = std::move(handler); });
}
void TCustomPlayer::ClearHandlers()
{
    std::lock_guard<std::mutex> lock(handlersLock_);
    // Later reads get an empty set; a delivery that already took the old pointer still holds it.
    handlers_ = std::make_shared<const THandlers>();
}

// A hook runs only when the switch is on and a hook handler is set.
bool TCustomPlayer::HookWanted() const { return hook_.load() && static_cast<bool>(Handlers()->OnHook); }

void TCustomPlayer::CallHook(BgrPicture& picture, int64_t pts)
{
    // The set is read once, so the check and the call use the same handler.
    const auto handlers = Handlers();
    if (handlers->OnHook) handlers->OnHook(this, picture, pts);
}

// --- Properties and getters -------------------------------------------------

void TCustomPlayer::SetAspectRatio(float value)
{
    // exchange returns the old value: only a real change posts a refresh, and only during
    // playback.
    if (aspectRatio_.exchange(value) != value && playing_.load()) Post({TPlayEventKind::AspectChange});
}

// Values outside 0..kMaxAudioVolume are clamped, e.g. -5 stores 0.
void TCustomPlayer::SetAudioVolume(TAudioVolume value) { audioVolume_ = std::clamp(value, 0, kMaxAudioVolume); }

std::string TCustomPlayer::LastErrMsg() const
{
    std::lock_guard<std::mutex> lock(errorLock_);
    return lastErrMsg_;
}

bool TCustomPlayer::AVLibLoaded() const { return FFLoader().Loaded(PlayerLibraries()); }

// The libraries are linked at build time: the folder names nothing to load.
bool TCustomPlayer::LoadAVLib(const std::string&)
{
    // On failure, the loader's error text becomes LastErrMsg and is logged.
    if (FFLoader().Load(PlayerLibraries())) return true;
    const std::string error = FFLoader().LastError();
    {
        std::lock_guard<std::mutex> lock(errorLock_);
        lastErrMsg_ = error;
    }
    FFLogger().Log(this, llError, error);
    return false;
}

TPlayerStatistics TCustomPlayer::Statistics() const
{
    std::lock_guard<std::mutex> lock(publishLock_);
    // While a playback is published, its live counters are read; after teardown, the snapshot
    // taken then is returned.
    return published_ ? StatisticsOf(published_->Stats) : lastStats_;
}

void TCustomPlayer::SetAudioTap(TAudioTap tap)
{
    // An empty function clears the tap. The wrapper is built before locking, so the lock is held
    // only for the swap.
    auto next = tap ? std::make_shared<const TAudioTap>(std::move(tap)) : nullptr;
    std::lock_guard<std::mutex> lock(tapLock_);
    audioTap_ = std::move(next);
}

void TCustomPlayer::AudioTapped(const uint8_t* data, int length, int64_t callbackTime, int rate, int channels)
{
    std::shared_ptr<const TAudioTap> tap;
    {
        std::lock_guard<std::mutex> lock(tapLock_);
        tap = audioTap_;
    }
    // The tap is called outside the lock on a copied pointer, so SetAudioTap can replace it while
    // this block still uses the old one.
    if (tap) (*tap)(data, length, callbackTime, rate, channels);
}

const BgrPicture& TCustomPlayer::CurrentFrame(int64_t* position)
{
    // Position is -1 unless a picture is converted.
    if (position) *position = -1;
    std::shared_ptr<TPlaybackState> playback;
    {
        std::lock_guard<std::mutex> lock(publishLock_);
        playback = published_;
    }
    if (!playback || !playback->HasVideo()) {
        emptyPicture_.Clear();
        return emptyPicture_;
    }
    TPlaybackState& s = *playback;
    const int width = s.VideoSt->codecpar->width, height = s.VideoSt->codecpar->height;
    FramePtr ref(av_frame_alloc());
    double time = 0;
    bool have = false;
    {
        std::lock_guard<std::mutex> pictureLock(s.PictureLock);
        // Only a reference to the displayed frame is taken under PictureLock; the conversion runs
        // after the lock is released, so the display thread is held up briefly.
        if (s.Displayed && ref && av_frame_ref(ref.get(), s.Displayed.get()) >= 0) {
            have = true;
            time = s.DisplayedTime;
        }
    }
    BgrPicture& picture = snapshotConverter_.Bitmap();
    // Video without a displayed frame yields a black picture at the video size.
    if (!have) {
        std::lock_guard<BgrPicture> pictureLock(picture);
        picture.SetSize(width, height);
        picture.Fill(0, 0, 0);
        return picture;
    }
    // A failed conversion yields an empty picture.
    if (!snapshotConverter_.ConvertToBitmap(ref.get(), picture, width, height)) {
        std::lock_guard<BgrPicture> pictureLock(picture);
        picture.SetSize(0, 0);
        return picture;
    }
    // Displayed time in seconds becomes microseconds from the file start, e.g. 2.5 s with
    // StartTime 1000000 gives 1500000.
    if (position) {
        *position = std::llround(time * 1000000.0);
        if (s.StartTime != AV_NOPTS_VALUE) *position -= s.StartTime;
    }
    return picture;
}

void TCustomPlayer::SinkResized(int width, int height)
{
    // The size is kept even when nothing plays, so the next open uses it; only a playing player
    // posts a redraw.
    screenWidth_ = width;
    screenHeight_ = height;
    if (playing_.load()) Post({TPlayEventKind::Resize, width, height});
}

void TCustomPlayer::SinkExposed()
{
    if (playing_.load()) Post({TPlayEventKind::Expose});
}

// --- Operations (any thread) ------------------------------------------------

bool TCustomPlayer::OnPlaybackThread() const { return tPlaybackOf == this; }

bool TCustomPlayer::EnsurePlayThread()
{
    std::lock_guard<std::mutex> lock(threadLock_);
    // The thread is started once and kept; later calls only check it. Its id is recorded under the
    // same lock.
    if (playThread_.joinable()) return true;
    try {
        playThread_ = std::thread([this] { PlayThreadRun(); });
    } catch (const std::system_error&) {
        return false;
    }
    playThreadId_ = playThread_.get_id();
    return true;
}

// Commands go to the play thread only; they are dropped when it was never started or the
// destructor has taken it.
void TCustomPlayer::Post(TPlayEvent event)
{
    {
        std::lock_guard<std::mutex> lock(threadLock_);
        if (!playThread_.joinable()) return;  // nothing plays: nothing to apply
    }
    commands_.Push(std::move(event));
}

void TCustomPlayer::PushPlayEvent(const TPlayEvent& event)
{
    TPlayEvent stamped = event;
    // Stamped with the current generation, so the play thread ignores it once a newer open has
    // begun.
    stamped.Generation = generation_.load();
    commands_.Push(std::move(stamped));
}

bool TCustomPlayer::BeginOpen(const std::string& fileName, IFrameSink* screen, bool startPaused)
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
    if (!EnsurePlayThread()) return fail(msg::player::CreateThreadFailed);
    auto request = std::make_shared<TOpenRequest>();
    request->FileName = fileName;
    request->Screen = screen;
    request->StartPaused = startPaused;
    request->Options = options_;
    options_ = TPlayOptions{};  // a playback consumes its options
    {
        std::lock_guard<std::mutex> lock(answerLock_);
        // Ids are issued under answerLock_, so Open, AnswerOpen, AbandonOpen and TearDown compare
        // against the same newest id.
        request->Id = ++openIds_;
    }
    // The caller's view changes at once, before the play thread acts on the command.
    playing_ = true;
    paused_ = startPaused;
    TPlayEvent command{TPlayEventKind::Open};
    command.Open = std::move(request);
    commands_.Push(std::move(command));
    return true;
}

bool TCustomPlayer::Open(const std::string& fileName, IFrameSink* screen, bool startPaused)
{
    if (!BeginOpen(fileName, screen, startPaused)) return false;
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(answerLock_);
        id = openIds_;
    }
    if (OnPlaybackThread()) return true;  // cannot wait for itself
    std::unique_lock<std::mutex> lock(answerLock_);
    for (;;) {
        // Outcomes are matched by id, so answers for other opens stay for their own waiters; the
        // lock is dropped before any draining.
        for (auto it = openOutcomes_.begin(); it != openOutcomes_.end(); ++it) {
            if (it->first != id) continue;
            const bool ok = it->second;
            openOutcomes_.erase(it);
            lock.unlock();
            // On the user-interface thread the file open event (and what
            // came with it) is handled before Open returns, as it always was.
            if (ok && triggerInMain_.load() && dispatcher_->IsMainThread()) DrainEvents();
            return ok;
        }
        // Every answer and finished stop wakes all waiters; the loop rechecks for this id.
        answered_.wait(lock);
    }
}

void TCustomPlayer::AnswerOpen(uint64_t id, bool ok)
{
    {
        std::lock_guard<std::mutex> lock(answerLock_);
        // Only the newest outcomes are kept: nobody waits for older ones.
        if (openOutcomes_.size() > 8) openOutcomes_.erase(openOutcomes_.begin());
        openOutcomes_.emplace_back(id, ok);
    }
    answered_.notify_all();
}

void TCustomPlayer::Stop(bool wait)
{
    {
        std::lock_guard<std::mutex> lock(threadLock_);
        // Without a play thread there is nothing to stop, and the caller's view is left as it is.
        if (!playThread_.joinable()) return;
    }
    playing_ = false;
    paused_ = false;
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> lock(answerLock_);
        // Each stop takes a ticket. The play thread records the highest ticket finished, so a
        // waiter is done once stopsDone_ reaches its own, even when stops are handled out of turn.
        ticket = ++stopTickets_;
    }
    TPlayEvent command{TPlayEventKind::Stop};
    command.Ticket = ticket;
    commands_.Push(std::move(command));
    if (!wait || OnPlaybackThread()) return;
    std::unique_lock<std::mutex> lock(answerLock_);
    // Waits at most kStopWait (2000 ms); on time-out only a warning is logged, and the playback
    // may still be running.
    if (!answered_.wait_for(lock, kStopWait, [&] { return stopsDone_ >= ticket; })) {
        lock.unlock();
        FFLogger().Log(this, llWarning, msg::player::StopStillRunning);
    }
}

void TCustomPlayer::Pause()
{
    // exchange makes repeated Pause calls post a single command; nothing is posted while not
    // playing.
    if (!playing_.load() || paused_.exchange(true)) return;
    Post({TPlayEventKind::Pause});
}

void TCustomPlayer::Resume()
{
    // Posts only when a pause was recorded.
    if (!paused_.exchange(false)) return;
    Post({TPlayEventKind::Resume});
}

void TCustomPlayer::PostSeek(TPlayEvent command, bool wait)
{
    if (!playing_.load()) return;
    // seekDone_ is reset before posting, so a waiter cannot see the previous seek's set state.
    seeking_ = true;
    seekDone_.Reset();
    Post(std::move(command));
    if (!wait || OnPlaybackThread()) return;
    // Both events are condition-variable waits; a short step rechecks the pair.
    const auto end = std::chrono::steady_clock::now() + kSeekWait;
    // Ends when both events are set or kSeekWait (5000 ms) has passed; each pass waits up to 50 ms
    // for the seek, then up to 50 ms for the picture.
    while (!(IsSet(seekDone_) && IsSet(pictureReady_)) && std::chrono::steady_clock::now() < end) {
        if (seekDone_.WaitFor(std::chrono::milliseconds(50))) pictureReady_.WaitFor(std::chrono::milliseconds(50));
    }
}

void TCustomPlayer::Seek(uint8_t flags, bool wait, int64_t position)
{
    TPlayEvent command{TPlayEventKind::Seek};
    command.Flags = flags;
    command.Position = position;
    PostSeek(std::move(command), wait);
}

void TCustomPlayer::SeekRelative(uint8_t flags, bool wait, double offset)
{
    TPlayEvent command{TPlayEventKind::SeekRelative};
    command.Flags = flags;
    command.Offset = offset;
    PostSeek(std::move(command), wait);
}

// --- Events -----------------------------------------------------------------

void TCustomPlayer::QueueEvent(TPlayerEvent event)
{
    event.Generation = generation_.load();
    const bool onMain = triggerInMain_.load();
    // drainOnMain_ records where drains are sent; if the setting flipped, a new drain is sent to
    // the new place even when one is already pending.
    const bool moved = drainOnMain_.exchange(onMain) != onMain;  // the setting changed since
    if (!events_.Push(event) && !moved) return;  // a drain is on its way
    // The drain captures the shared link, not this, so a drain that runs after the destructor
    // finds no player and does nothing.
    std::shared_ptr<TLink> link = link_;
    auto drain = [link] {
        if (TCustomPlayer* player = link->Player.load()) player->DrainEvents();
    };
    // If the dispatcher refuses, the event worker drains instead; if that fails too, the queued
    // events are discarded.
    if (onMain && dispatcher_->Post(drain)) return;
    if (!eventWorker_.Post(drain)) events_.Clear();
}

// Takes events until none is left and delivers each on the calling thread, in queue order.
void TCustomPlayer::DrainEvents()
{
    while (const std::optional<TPlayerEvent> event = events_.Take()) DeliverEvent(*event);
}

void TCustomPlayer::DeliverEvent(const TPlayerEvent& event)
{
    // Read once per event: a handler replaced during this delivery applies from the next event.
    const auto handlers = Handlers();
    try {
        switch (event.Kind) {
        case TPlayerEventKind::Position:
            if (handlers->OnPosition) handlers->OnPosition(this, event.Position);
            break;
        case TPlayerEventKind::State:
            if (handlers->OnState) handlers->OnState(this, event.State);
            break;
        case TPlayerEventKind::Error:
            if (handlers->OnError) handlers->OnError(this, event.Message);
            break;
        case TPlayerEventKind::FileOpen: {
            // TStart's destructor pushes Started when the case is left, by break or by an
            // exception, so the picture refresh starts even without a handler.
            TPlayEvent started{TPlayEventKind::Started};
            started.Generation = event.Generation;
            // Also when the handler throws or there is none.
            struct TStart {
                TPlayEventQueue& Queue;
                TPlayEvent& Event;
                ~TStart() { Queue.Push(Event); }
            } start{commands_, started};
            if (!handlers->OnFileOpen) break;
            int width = event.ScreenWidth, height = event.ScreenHeight;
            handlers->OnFileOpen(this, event.Position, event.FrameWidth, event.FrameHeight, width, height);
            // A display size set by the handler is kept (the pictures start after it).
            if (width > 0 && height > 0 && (width != event.ScreenWidth || height != event.ScreenHeight)) {
                // E.g. a handler that turns 0x0 into 640x480 stores 640x480; zero or negative
                // sizes are ignored.
                screenWidth_ = width;
                screenHeight_ = height;
            }
            break;
        }
        }
    } catch (...) {
        // Handler exceptions are logged and never leave here, so the drain loop goes on.
        FFLogger().Log(this, llError, CurrentExceptionText(msg::player::HandlerFailed));
    }
}

void TCustomPlayer::RaiseState(TPlayState state)
{
    // The atomic state changes at once; the event follows through the queue.
    state_ = state;
    TPlayerEvent event;
    event.Kind = TPlayerEventKind::State;
    event.State = state;
    QueueEvent(event);
}

void TCustomPlayer::PlaybackFailed(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(errorLock_);
        lastErrMsg_ = text;
    }
    FFLogger().Log(this, llError, text);
    TPlayerEvent event;
    event.Kind = TPlayerEventKind::Error;
    event.Message = text;
    QueueEvent(event);
    // Quit carries the current generation, so it is ignored if a newer open began before the play
    // thread reads it.
    PushPlayEvent({TPlayEventKind::Quit});
}

namespace playback {

void ReportThreadFailure(TPlaybackState& s, const char* where) noexcept
{
    // Any exception while reporting is swallowed, since the function is noexcept and runs on a
    // failing thread.
    try {
        s.Player->PlaybackFailed(std::string(where) + ": " + CurrentExceptionText(msg::player::UnknownFailure));
    } catch (...) {
    }
}

}  // namespace playback

void TCustomPlayer::ReportPosition(TPlaybackState& s)
{
    // Picture sequences report no position.
    if (s.PictureSequence) return;
    double clock;
    if (s.HasVideo())
        clock = playback::VideoClock(s);
    else if (s.HasAudio())
        clock = playback::AudioClock(s);
    else
        return;
    // Clock seconds become microseconds from the file start, e.g. 12.0 s with StartTime 2000000
    // gives 10000000.
    int64_t position = std::llround(clock * 1000000.0);
    if (s.StartTime != AV_NOPTS_VALUE) position -= s.StartTime;
    // Audio-only: a position past the audio's end but short of the container duration jumps to the
    // duration, so the end is reached.
    if (!s.HasVideo() && s.AudioDuration > 0 && position >= s.AudioDuration && s.Duration > position)
        position = s.Duration;
    currentPts_ = position;

    int64_t reported = position;
    // Positions are clamped to the duration. On first reaching it, lastReported_ is zeroed so the
    // check below passes and the final position is sent once.
    if (s.Duration > 0 && reported >= s.Duration) {
        reported = s.Duration;
        if (lastReported_.load() != s.Duration) lastReported_ = 0;
    }
    const int64_t last = lastReported_.load();
    // Sent on the first report, or when the position moved more than 10000 µs (10 ms) from the
    // last one sent.
    if (last == AV_NOPTS_VALUE || std::llabs(reported - last) > 10000) {
        lastReported_ = reported;
        TPlayerEvent event;
        event.Kind = TPlayerEventKind::Position;
        event.Position = reported;
        QueueEvent(event);
    }

    if (!s.LiveCapture && s.EndReached.load()) {
        // The refresh and the video thread both report: the end is raised once.
        if (!s.HasVideo())
            RaiseState(psEnd);
        else if (!s.EndReported.exchange(true))
            RaiseState(psEnd);
    }

    // The range ends at start + RangeLength, a missing start counting as 0, e.g. start 5 s and
    // length 10 s end at 15 s.
    if (s.Options.RangeLength != AV_NOPTS_VALUE) {
        const int64_t start = s.Options.StartTime;
        const int64_t limit = (start != AV_NOPTS_VALUE ? start : 0) + s.Options.RangeLength;
        if (position >= limit) {
            if (s.Options.EndAction == kEndActionRewind) {
                // Rewind targets the range start, with relative set to 1 when the target is at or
                // before zero as in ApplySeek; the file's start time makes it absolute.
                int64_t target = start != AV_NOPTS_VALUE ? start : 0;
                const int flags = start != AV_NOPTS_VALUE ? 0 : kSeekAny;
                const int64_t relative = target <= 0 ? 1 : 0;
                if (s.StartTime != AV_NOPTS_VALUE) target += s.StartTime;
                // Skipped while a seek is pending, so repeated reports past the limit ask for one
                // rewind.
                if (!SeekPending(s)) {
                    seekDone_.Reset();
                    seeking_ = true;
                    RequestSeek(s, flags, target, relative);
                }
            } else {
                // Other end actions quit the playback through the play thread, stamped with this
                // generation.
                PushPlayEvent({TPlayEventKind::Quit});
            }
        }
    }
}

// --- Play thread ------------------------------------------------------------

void TCustomPlayer::StartOpen(const std::shared_ptr<TOpenRequest>& request)
{
    // The bump makes commands and events stamped for the previous playback stale.
    ++generation_;
    auto s = std::make_shared<TPlaybackState>();
    s->Player = this;
    s->Options = request->Options;
    s->FileName = request->FileName;
    if (request->StartPaused) {
        s->Paused = true;
        s->StartedPausedCount = 1;
    }
    currentPts_ = -1;
    lastReported_ = AV_NOPTS_VALUE;
    // Both events are set so no waiter blocks on a seek that belongs to the old playback.
    seekDone_.Set();
    pictureReady_.Set();
    seeking_ = false;
    screen_ = request->Screen;
    // The state stays in opening_ until the Opened command: FinishOpen promotes it, AbandonOpen
    // frees it.
    opening_ = s;
    openRequest_ = request;
    if (!disableAudio_.load()) {
        std::string error;
        if (!AcquireAudioSystem(audioDriver_.load(), this, error)) {
            // The message carries the screen pointer cut to 32 bits and the audio system's error.
            AbandonOpen(StrFormat(msg::player::CouldNotInitializeSdl,
                                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(request->Screen)),
                                  error.c_str()));
            return;
        }
        s->AudioSystemHeld = true;
    }
    try {
        // The demux thread gets a raw pointer; opening_ or playback_ keeps the state alive until
        // AbandonOpen or TearDown joins the thread.
        s->DemuxThread = std::thread([this, state = s.get()] {
            // Marks the thread so Open and Stop called from it do not wait.
            tPlaybackOf = this;
            playback::DemuxThreadRun(*state);
        });
    } catch (const std::system_error&) {
        AbandonOpen(msg::player::CreateThreadFailed);
    }
}

// Frees an opening that failed or was cancelled (error empty: no event).
void TCustomPlayer::AbandonOpen(const std::string& error)
{
    std::shared_ptr<TPlaybackState> s = std::move(opening_);
    std::shared_ptr<TOpenRequest> request = std::move(openRequest_);
    // Commands deferred for this open are dropped with it.
    deferred_.clear();
    if (s) {
        // Abort comes before the join so the demux thread leaves its waits.
        AbortPlayback(*s);
        if (s->DemuxThread.joinable()) s->DemuxThread.join();
        playback::CloseStreams(*s);
        if (s->AudioSystemHeld) ReleaseAudioSystem();
    }
    screen_ = nullptr;
    seekDone_.Set();
    pictureReady_.Set();
    if (request) {
        // Before the error event: its handler sees the player stopped.
        std::lock_guard<std::mutex> lock(answerLock_);
        // Only when no newer open was issued, since a newer BeginOpen already set playing_ for
        // itself.
        if (request->Id == openIds_) {
            playing_ = false;
            paused_ = false;
        }
    }
    if (!error.empty()) {
        {
            std::lock_guard<std::mutex> lock(errorLock_);
            lastErrMsg_ = error;
        }
        FFLogger().Log(this, llError, error);
        TPlayerEvent event;
        event.Kind = TPlayerEventKind::Error;
        event.Message = error;
        QueueEvent(event);
    }
    // Answered last, so a waiting Open returns after LastErrMsg is set and the error is queued.
    if (request) AnswerOpen(request->Id, false);
}

void TCustomPlayer::FinishOpen()
{
    // A negative open result fails the open; an empty error text becomes MallocFailed.
    if (opening_->OpenResult.load() < 0) {
        AbandonOpen(opening_->OpenError.empty() ? std::string(msg::player::MallocFailed) : opening_->OpenError);
        return;
    }
    TPlaybackState& s = *opening_;
    // An audio-only file uses the configured audio display mode unless display is disabled.
    if (!s.HasVideo() && !disableDisplay_.load()) s.AudioDisplayMode = s.Options.AudioDisplayMode;
    playback_ = std::move(opening_);
    std::shared_ptr<TOpenRequest> request = std::move(openRequest_);
    fileName_ = request->FileName;
    playbackOpenId_ = request->Id;
    {
        std::lock_guard<std::mutex> lock(publishLock_);
        // Published under publishLock_ for Statistics and CurrentFrame.
        published_ = playback_;
    }
    IFrameSink* screen = request->Screen;
    TPlayerEvent opened;
    opened.Kind = TPlayerEventKind::FileOpen;
    // Picture sequences report a duration of 0.
    opened.Position = s.PictureSequence ? 0 : s.Duration;
    opened.FrameWidth = s.HasVideo() ? s.VideoSt->codecpar->width : -1;
    opened.FrameHeight = s.HasVideo() ? s.VideoSt->codecpar->height : -1;
    opened.ScreenWidth = screenWidth_.load();
    opened.ScreenHeight = screenHeight_.load();
    // With no screen size known, the sink's client size is stored; the event still carries the
    // earlier values.
    if (screen && (opened.ScreenWidth == 0 || opened.ScreenHeight == 0)) {
        int w = 0, h = 0;
        screen->ClientSize(w, h);
        screenWidth_ = w;
        screenHeight_ = h;
    }
    // The refresh starts once the handler has had its say (Started).
    QueueEvent(opened);
    if (screen) screen->SetListener(this);
    RaiseState(psPlay);
    s.PlayStarted = true;
    AnswerOpen(request->Id, true);
    std::vector<TPlayEvent> deferred;
    // Commands that arrived during the open are replayed in order. Only kinds handled after the
    // opening_ check are ever deferred, so none of them sets the shutdown flag.
    deferred.swap(deferred_);
    bool shutdown = false;
    for (TPlayEvent& event : deferred) HandlePlayEvent(event, shutdown);
}

void TCustomPlayer::StartPictures()
{
    TPlaybackState& s = *playback_;
    // One refresh thread per playback; a repeated Started is ignored.
    if (s.RefreshThread.joinable()) return;
    try {
        s.RefreshThread = std::thread([this, state = &s] {
            tPlaybackOf = this;
            playback::RefreshThreadRun(*state);
        });
    } catch (const std::system_error&) {
        PlaybackFailed(msg::player::CreateThreadFailed);
    }
}

void TCustomPlayer::TearDown()
{
    // Without a playback nothing happens and no stop state is raised.
    std::shared_ptr<TPlaybackState> s = std::move(playback_);
    if (!s) return;
    AbortPlayback(*s);
    // No picture reaches the sink from here on: the refresh runs on this thread.
    if (IFrameSink* screen = screen_.exchange(nullptr)) screen->SetListener(nullptr);
    // Joined only after Abort and after the sink is detached, the refresh thread first.
    if (s->RefreshThread.joinable()) s->RefreshThread.join();
    if (s->DemuxThread.joinable()) s->DemuxThread.join();
    playback::CloseStreams(*s);
    if (s->AudioSystemHeld) ReleaseAudioSystem();
    {
        std::lock_guard<std::mutex> lock(publishLock_);
        // The final counters are kept so Statistics still answers after the playback is gone.
        lastStats_ = StatisticsOf(s->Stats);
        published_.reset();
    }
    seekDone_.Set();
    pictureReady_.Set();
    seeking_ = false;
    {
        // The caller's view follows unless a newer open is on its way.
        std::lock_guard<std::mutex> lock(answerLock_);
        if (playbackOpenId_ == openIds_) {
            playing_ = false;
            paused_ = false;
        }
    }
    // psStop is raised once for each playback torn down.
    RaiseState(psStop);
}

void TCustomPlayer::ApplySeek(const TPlayEvent& event)
{
    TPlaybackState& s = *playback_;
    int64_t position = event.Position;
    int64_t relative = 0;
    if (!(event.Flags & kSeekByBytes)) {
        // Time seeks are clamped to the duration and shifted by the start time, e.g. 90 s in a 60
        // s file with start 0 seeks to 60 s; byte seeks pass unchanged.
        if (s.Duration > 0 && position > s.Duration) position = s.Duration;
        relative = position <= 0 ? 1 : 0;
        if (s.StartTime != AV_NOPTS_VALUE) position += s.StartTime;
    }
    // Reset first: the demux thread may serve the request at once.
    seekDone_.Reset();
    seeking_ = true;
    RequestSeek(s, event.Flags, position, relative);
}

void TCustomPlayer::ApplySeekRelative(const TPlayEvent& event)
{
    TPlaybackState& s = *playback_;
    int64_t target, relative;
    if (event.Flags & kSeekByBytes) {
        // Without a known bit rate, 180000 bytes per second is assumed, e.g. +2 s jumps 360000
        // bytes.
        const double rate = s.BitRate > 0 ? s.BitRate / 8.0 : 180000.0;
        relative = std::llround(event.Offset * rate);
        // The byte position of the picture on screen stands for the read
        // position, which belongs to the demux thread.
        target = std::max<int64_t>(0, s.CurrentPosition.load()) + relative;
    } else {
        // The target is the master clock plus the offset in microseconds, e.g. clock 10.5 s and
        // offset -5 gives 5500000.
        target = std::llround((playback::MasterClock(s) + event.Offset) * 1000000.0);
        relative = std::llround(event.Offset * 1000000.0);
    }
    seekDone_.Reset();
    seeking_ = true;
    RequestSeek(s, event.Flags, target, relative);
}

void TCustomPlayer::HandlePlayEvent(TPlayEvent& event, bool& shutdown)
{
    // Unstamped commands (generation 0) always count as current; stamped ones only for the
    // generation that stamped them.
    const bool current = event.Generation == 0 || event.Generation == generation_.load();
    switch (event.Kind) {
    case TPlayEventKind::Open:
        // A new open cancels any open in progress and ends the current playback first.
        if (opening_) AbandonOpen({});
        TearDown();
        StartOpen(event.Open);
        return;
    case TPlayEventKind::Opened:
        // An Opened from an earlier generation, or with a result still 0, is ignored.
        if (current && opening_ && opening_->OpenResult.load() != 0) FinishOpen();
        return;
    case TPlayEventKind::Stop:
    case TPlayEventKind::Shutdown:
        if (opening_) AbandonOpen({});
        TearDown();
        if (event.Kind == TPlayEventKind::Shutdown) shutdown = true;
        {
            std::lock_guard<std::mutex> lock(answerLock_);
            // max keeps stopsDone_ from going back when a lower ticket is handled after a higher
            // one.
            stopsDone_ = std::max(stopsDone_, event.Ticket);
        }
        answered_.notify_all();
        return;
    case TPlayEventKind::Quit:
        if (!current) return;
        if (opening_) AbandonOpen({});
        TearDown();
        return;
    default:
        break;
    }
    if (opening_) {
        // Applied in order once the file is open.
        if (event.Kind != TPlayEventKind::Refresh) deferred_.push_back(event);
        return;
    }
    if (!playback_) {
        // With no playback, a seek still ends its wait: seekDone_ is set so a waiting PostSeek
        // returns.
        if (event.Kind == TPlayEventKind::Seek || event.Kind == TPlayEventKind::SeekRelative) {
            seeking_ = false;
            seekDone_.Set();
        }
        return;
    }
    TPlaybackState& s = *playback_;
    switch (event.Kind) {
    case TPlayEventKind::Started:
        if (current) StartPictures();
        break;
    case TPlayEventKind::Refresh:
        if (!current) return;
        playback::VideoRefresh(s, true);
        s.RefreshPending = false;
        break;
    case TPlayEventKind::Resize:
    case TPlayEventKind::Expose:
    case TPlayEventKind::AspectChange:
        playback::VideoRefresh(s, false);
        break;
    case TPlayEventKind::Pause:
        // The Paused check makes repeated commands do nothing, so each real change raises one
        // state event.
        if (!s.Paused.load()) {
            playback::ApplyPause(s, true);
            RaiseState(psPause);
        }
        break;
    case TPlayEventKind::Resume:
        if (s.Paused.load()) {
            s.StartedPausedCount = 0;  // no pause is raised for a start that is resumed
            playback::ApplyPause(s, false);
            RaiseState(psResume);
        }
        break;
    case TPlayEventKind::Seek: ApplySeek(event); break;
    case TPlayEventKind::SeekRelative: ApplySeekRelative(event); break;
    default: break;
    }
}

void TCustomPlayer::PlayThreadRun()
{
    // Marks the play thread as a playback thread, so Open and Stop called from here never wait on
    // it.
    tPlaybackOf = this;
    bool shutdown = false;
    while (!shutdown) {
        // Commands are handled one at a time, in queue order.
        TPlayEvent event = commands_.Wait();
        try {
            HandlePlayEvent(event, shutdown);
        } catch (...) {
            // The playback cannot go on: it is torn down, the thread lives on.
            const std::string text =
                std::string(msg::player::PlayThreadException) + CurrentExceptionText(msg::player::UnknownFailure);
            FFLogger().Log(this, llError, text);
            try {
                // Cleanup errors are swallowed so the thread keeps serving commands.
                if (opening_) AbandonOpen(text);
                TearDown();
            } catch (...) {
            }
        }
    }
    ReleaseSdlThreadState();
}

}  // namespace quorvia
