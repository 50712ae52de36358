#pragma once
// A thread that runs one job at a time beside the task's thread: the frame
// hook of picture N runs here while the task's thread encodes picture N-1
// and decodes picture N+1.
//
// Start hands over a job (the worker must be idle: Wait first); Wait blocks
// until it is done and rethrows what it threw. The thread starts with the
// first job and ends with the object, after the job in hand.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvia::transcode {

class THookWorker {
public:
    THookWorker() = default;
    ~THookWorker();
    THookWorker(const THookWorker&) = delete;
    THookWorker& operator=(const THookWorker&) = delete;

    void Start(std::function<void()> job);
    // Waits for the job in hand (none: returns at once); rethrows its exception.
    void Wait();
    // The same, dropping what the job threw.
    void Abandon() noexcept;
    // True while a job was started and not yet waited for.
    bool Started() const { return started_; }

private:
    void Run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> job_;   // guarded by lock_: set by Start, taken by the thread
    bool busy_ = false;           // guarded by lock_: from Start until the job is done
    std::exception_ptr error_;    // guarded by lock_
    bool quit_ = false;           // guarded by lock_
    bool started_ = false;        // the owner's thread only
    std::thread thread_;
};

}  // namespace quorvia::transcode
