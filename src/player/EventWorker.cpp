/*
 * Runs posted calls in order on one thread that Post starts on first use. Post appends under the
 * mutex and wakes Run, which takes one call at a time and runs it outside the lock. Close sets the
 * closed flag so Run exits once the queue is empty, then joins unless called from the worker
 * itself.
 */
#include "player/EventWorker.h"

#include <system_error>

#include "player/AudioSystem.h"

namespace quorvia {

bool TEventWorker::Post(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return false;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
            id_ = thread_.get_id();
        }
        calls_.push_back(std::move(call));
    }
    cond_.notify_one();
    return true;
}

void TEventWorker::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    cond_.notify_one();
    if (thread_.joinable() && !OnWorker()) thread_.join();
}

void TEventWorker::Run()
{
    for (;;) {
        std::function<void()> call;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cond_.wait(lock, [this] { return closed_ || !calls_.empty(); });
            // Only an empty queue ends the loop, so calls queued before Close still run.
            if (calls_.empty()) break;
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call();  // the calls catch their own exceptions
    }
    ReleaseSdlThreadState();  // a handler may have opened a file from here
}

}  // namespace quorvia
