/*
 * Runs one job at a time on a thread created at the first Start. Start stores the job and sets
 * busy_ under lock_, and Run takes the job, runs it unlocked, then stores its exception before
 * clearing busy_. Wait and Abandon block on changed_ until busy_ is false, while started_ lives
 * only on the owner's thread.
 */
#include "engine/transcode/video/HookWorker.h"

#include <utility>

namespace quorvia::transcode {

THookWorker::~THookWorker()
{
    // No thread means no job was ever started, so there is nothing to stop.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void THookWorker::Start(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        job_ = std::move(job);
        busy_ = true;
        error_ = nullptr;
    }
    started_ = true;
    if (!thread_.joinable()) thread_ = std::thread(&THookWorker::Run, this);
    changed_.notify_all();
}

void THookWorker::Wait()
{
    if (!started_) return;
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return !busy_; });
        error = std::exchange(error_, nullptr);
    }
    started_ = false;
    if (error) std::rethrow_exception(error);
}

void THookWorker::Abandon() noexcept
{
    if (!started_) return;
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return !busy_; });
    error_ = nullptr;
    started_ = false;
}

void THookWorker::Run()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return quit_ || job_; });
        // The job in hand is finished even when the owner is going away:
        // it writes into the owner's picture.
        if (!job_) return;
        std::function<void()> job = std::exchange(job_, nullptr);
        guard.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        // The job is destroyed before busy_ clears, so whatever it captured is gone by the time
        // Wait returns.
        job = nullptr;
        guard.lock();
        busy_ = false;
        error_ = error;
        changed_.notify_all();
    }
}

}  // namespace quorvia::transcode
