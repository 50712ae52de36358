#pragma once
// A manual-reset event: stays signalled until reset; every waiter passes
// while it is signalled.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorvia {

class TManualResetEvent {
public:
    explicit TManualResetEvent(bool signalled) : signalled_(signalled) {}
    void Set();
    void Reset();
    void Wait();
    // True when signalled within the time.
    bool WaitFor(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_;
};

}  // namespace quorvia
