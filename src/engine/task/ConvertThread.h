#pragma once
// The threads of one conversion task and the pause gate.
//
//   TConvertThread      the task's worker: sets its priority, runs the run
//                       wrapper (transcode, release, end announcement) and
//                       signals its tail;
//   TDoTerminateThread  announces the end of a task that never ran (stopped
//                       before its start) and signals its tail;
//   TPauseGate          pausing without suspending a thread from outside: a
//                       paused worker stops at its next safe point (top of
//                       the packet loop, between duplicated frames; never
//                       while it holds a lock) and waits
//                       there until it is resumed or stopped.
//
// Ownership: TTaskThreads lives in the task. The thread objects stay owned by
// it until they are joined (by Reset or destruction of the task), so Pause,
// Resume and Stop never reach a thread object that has already gone; the
// task's Thread pointer is cleared when the end is announced. After the task's
// own work a thread touches only its done event, which it shares: a task may
// be reset from another thread the moment its end was announced. Joining a
// thread from itself is refused (Reset throws; see TConvertThread::Join).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/ManualResetEvent.h"

#include "engine/TaskEvents.h"

namespace quorvia {

class TCustomFFmpeg;
class IDispatcher;

// Policy and nice value a priority stands for.
struct TThreadSchedule {
    int Policy;  // SCHED_IDLE or SCHED_OTHER
    int Nice;
};
TThreadSchedule ScheduleOf(TThreadPriority priority);

// Applies a priority to the calling thread; false with errno set when the
// system refused (a thread can lower its own priority, not raise it again
// without privilege: a worker started by a lower-priority worker keeps the
// lower one).
bool ApplyThreadPriority(TThreadPriority priority);

// Where a paused worker waits.
class TPauseGate {
public:
    // The worker stops at its next safe point.
    void Pause();
    // Lets a held worker go on; also wakes it to see a stop request.
    void Resume();
    bool PauseRequested() const { return paused_.load(std::memory_order_acquire); }
    // True while the worker stands at the gate.
    bool Holding() const;
    // Waits until the worker stands at the gate; false on timeout.
    bool WaitHolding(std::chrono::milliseconds timeout) const;

    // Worker side, at a safe point: returns at once unless paused; otherwise
    // waits until resumed or until stop is set (Stop sets it before Resume).
    void Pass(const std::atomic<bool>& stop);

private:
    std::atomic<bool> paused_{false};  // written under mutex_, read lock-free on the fast path
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool holding_ = false;  // guarded by mutex_
};

// What a task thread shares with its owner: the event it signals last, after
// which it touches nothing of the task, and its id.
struct TThreadTail {
    TManualResetEvent Done{false};
    std::atomic<std::thread::id> Id{};  // stored by the thread itself, first thing
};

// A thread of a task, joined by its owner. Join on the thread itself is a
// fault of the caller (a task freed from inside its own run): it asserts in
// a debug build; otherwise the thread is handed to the process's reaper,
// which joins it at exit, and its tail touches only what it shares.
class TTaskThread {
public:
    TTaskThread() = default;
    ~TTaskThread() { Join(); }
    TTaskThread(const TTaskThread&) = delete;
    TTaskThread& operator=(const TTaskThread&) = delete;

    // Signalled once the thread's work is done.
    const std::shared_ptr<TThreadTail>& Tail() const { return tail_; }
    void Join();
    bool IsCurrent() const { return tail_->Id.load() == std::this_thread::get_id(); }

protected:
    // name: at most 15 characters (the system's limit).
    void LaunchWith(std::function<void()> work, std::string name);

private:
    std::shared_ptr<TThreadTail> tail_ = std::make_shared<TThreadTail>();
    std::thread thread_;
};

// The worker thread that runs one task.
class TConvertThread : public TTaskThread {
public:
    TConvertThread(TCustomFFmpeg& task, TThreadPriority priority) : task_(task), priority_(priority) {}
    // Starts the thread. Called under the task's Lock, like Join's callers
    // take the object out under it.
    void Launch();
    TThreadPriority Priority() const { return priority_; }

private:
    TCustomFFmpeg& task_;
    TThreadPriority priority_;
};

// A short-lived thread that announces the end of a task that never ran.
class TDoTerminateThread : public TTaskThread {
public:
    explicit TDoTerminateThread(TCustomFFmpeg& task) : task_(task) {}
    void Launch();

private:
    TCustomFFmpeg& task_;
};

// Marks the calling thread, while in scope, as working for a task beside its
// worker (the video path's hook stage): a stop with wait from a hook running
// there must not wait for the worker, which waits for that hook.
class TTaskHelperScope {
public:
    explicit TTaskHelperScope(const TCustomFFmpeg& task);
    ~TTaskHelperScope();
    TTaskHelperScope(const TTaskHelperScope&) = delete;
    TTaskHelperScope& operator=(const TTaskHelperScope&) = delete;

    // True on a thread inside a scope for task.
    static bool Within(const TCustomFFmpeg& task);

private:
    const TCustomFFmpeg* previous_;
};

// Run-control block of a task (the fields of TCustomFFmpeg that belong to its
// threads).
struct TTaskThreads {
    enum TPhase {
        phIdle,     // created or reset: may start once
        phRunning,  // Start succeeded; ends with the announcement
        phEnding,   // end being announced without a run (failed start, stop before start)
        phEnded,    // announced
    };

    // Guards Phase, Thread, Convert, Announce and the task's Running and
    // Terminated flags; never held while waiting or running a callback.
    mutable std::mutex Lock;
    TPhase Phase = phIdle;
    TConvertThread* Thread = nullptr;  // the worker while the run lasts
    std::unique_ptr<TConvertThread> Convert;
    std::unique_ptr<TDoTerminateThread> Announce;

    // The tails of the current worker and announcement thread (null when
    // there is none): a stop with wait right after the start waits for them.
    std::shared_ptr<TThreadTail> WorkerTail;
    std::shared_ptr<TThreadTail> AnnounceTail;
    TPauseGate Gate;

    // Dispatcher whose queued calls a wait on the user-interface thread keeps
    // running; null means MainDispatcher(). Set while the task is idle.
    std::shared_ptr<IDispatcher> Dispatcher;
};

}  // namespace quorvia
