/*
 * Runs a task's work on its own named thread, and provides the pause gate and a per-thread marker
 * for helper threads. LaunchWith starts a thread that stores its id in the shared tail, names
 * itself, runs the work and sets the tail's Done event last; the owner joins it later.
 * TConvertThread applies the priority and then runs Execute; TDoTerminateThread runs
 * NotifyTerminate. TPauseGate pairs the controller's Pause and Resume with the worker's Pass
 * through one mutex and condition variable.
 */
#include "engine/task/ConvertThread.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/ComponentMessages.h"
#include "engine/task/CustomFFmpeg.h"
#include "engine/task/ThreadReaper.h"
#include "media/ExceptionText.h"
#include "media/Logger.h"
#include "media/TextFormat.h"

namespace quorvia {

TThreadSchedule ScheduleOf(TThreadPriority priority)
{
    // tpIdle maps to SCHED_IDLE; tpLowest and tpLower map to SCHED_OTHER with nice 10 and 5;
    // tpNormal and any other value give SCHED_OTHER with nice 0.
    switch (priority) {
    case tpIdle: return {SCHED_IDLE, 0};
    case tpLowest: return {SCHED_OTHER, 10};
    case tpLower: return {SCHED_OTHER, 5};
    case tpNormal: break;
    }
    return {SCHED_OTHER, 0};
}

bool ApplyThreadPriority(TThreadPriority priority)
{
    const TThreadSchedule want = ScheduleOf(priority);
    const int policy = sched_getscheduler(0);
    if (policy != want.Policy) {
        sched_param param{};
        // These policies need static priority 0, which the zeroed param supplies.
        // pthread_setschedparam returns its error instead of setting errno, so it is copied there
        // for the caller's strerror.
        if (const int rc = pthread_setschedparam(pthread_self(), want.Policy, &param); rc != 0) {
            errno = rc;
            return false;
        }
    }
    // Nice values are per thread on Linux; SCHED_IDLE ignores them.
    if (want.Policy == SCHED_IDLE) return true;
    // getpriority can legitimately return -1, so errno is cleared to tell a failure from a value.
    // setpriority is skipped when the nice value already matches.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (errno == 0 && nice == want.Nice) return true;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), want.Nice) == 0;
}

// ---- TPauseGate ----

void TPauseGate::Pause()
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_.store(true, std::memory_order_release);
}

void TPauseGate::Resume()
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_.store(false, std::memory_order_release);
    cv_.notify_all();
}

bool TPauseGate::Holding() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
}

bool TPauseGate::WaitHolding(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return holding_; });
}

void TPauseGate::Pass(const std::atomic<bool>& stop)
{
    // Fast path: one atomic load per packet.
    if (!paused_.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Checked again under the lock: a Resume or stop between the lock-free load and the lock would
    // otherwise leave the worker waiting with nobody to wake it.
    if (!paused_.load(std::memory_order_relaxed) || stop.load()) return;
    // Setting holding_ and notifying wakes a controller blocked in WaitHolding.
    holding_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !paused_.load(std::memory_order_relaxed) || stop.load(); });
    holding_ = false;
}

// ---- TTaskHelperScope ----

namespace {
// Each thread has its own marker; the scope saves the previous one, so nested scopes restore the
// outer task on exit.
thread_local const TCustomFFmpeg* tHelping = nullptr;
}  // namespace

TTaskHelperScope::TTaskHelperScope(const TCustomFFmpeg& task) : previous_(tHelping) { tHelping = &task; }

TTaskHelperScope::~TTaskHelperScope() { tHelping = previous_; }

bool TTaskHelperScope::Within(const TCustomFFmpeg& task) { return tHelping == &task; }

// ---- TTaskThread ----

void TTaskThread::LaunchWith(std::function<void()> work, std::string name)
{
    PrepareReaper();
    // The lambda copies the tail's shared_ptr rather than capturing this, so Id and Done stay
    // valid even if the TTaskThread is destroyed first.
    thread_ = std::thread([tail = tail_, work = std::move(work), name = std::move(name)] {
        tail->Id.store(std::this_thread::get_id());
        pthread_setname_np(pthread_self(), name.c_str());
        work();
        tail->Done.Set();
    });
}

void TTaskThread::Join()
{
    if (!thread_.joinable()) return;
    // Joining its own thread would make std::thread::join throw resource_deadlock_would_occur, so
    // that case takes the assert and reaper path instead.
    if (!IsCurrent()) {
        thread_.join();
        return;
    }
    assert(!"a task thread cannot be joined from itself");
    ReapAtExit(std::move(thread_));
}

// ---- TConvertThread ----

void TConvertThread::Launch()
{
    // Example: TaskIndex 12 gives "convert12". The cut keeps longer names within the 15-character
    // thread-name limit.
    const std::string name = StrFormat("convert%d", task_.Control().TaskIndex).substr(0, 15);
    // Only the task and the priority: the work must not reach this object.
    LaunchWith(
        [&task = task_, priority = priority_] {
            // A refused priority is only logged; the task still runs at the thread's current
            // priority.
            if (!ApplyThreadPriority(priority))
                FFLogger().LogFmt(&task, llWarning, msg::PriorityRefused, static_cast<int>(priority),
                                  std::strerror(errno));
            try {
                task.Execute();
            } catch (...) {
                // The run wrapper guards every stage; nothing may leave the thread.
            }
        },
        name);
}

// ---- TDoTerminateThread ----

void TDoTerminateThread::Launch()
{
    LaunchWith(
        [&task = task_] {
            // An exception escaping the thread function would call std::terminate, so its text is
            // logged and it is swallowed.
            try {
                task.NotifyTerminate();
            } catch (...) {
                FFLogger().Log(&task, llQuiet, CurrentExceptionText(msg::UnknownException));
            }
        },
        "announce");
}

}  // namespace quorvia
