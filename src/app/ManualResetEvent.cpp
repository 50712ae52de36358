/*
 * Keeps a signalled flag under a mutex; Set wakes every waiter, Reset only clears the flag, and
 * both waits recheck the flag, so a spurious wakeup never lets a waiter through.
 */
#include "app/ManualResetEvent.h"

namespace quorvia {

void TManualResetEvent::Set()
{
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
    cv_.notify_all();
}

void TManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

void TManualResetEvent::Wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
}

bool TManualResetEvent::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return signalled_; });
}

}  // namespace quorvia
