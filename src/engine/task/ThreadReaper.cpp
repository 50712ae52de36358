/*
 * Keeps the threads handed to ReapAtExit in one function-local static reaper. Its destructor joins
 * all of them under its mutex at static destruction.
 */
#include "engine/task/ThreadReaper.h"

#include <mutex>
#include <vector>

namespace quorvia {

namespace {

class TThreadReaper {
public:
    ~TThreadReaper()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& t : threads_) t.join();
    }
    void Adopt(std::thread t)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.push_back(std::move(t));
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

TThreadReaper& Reaper()
{
    // Created on the first call. PrepareReaper forces this early, so the reaper is destroyed after
    // statics made later.
    static TThreadReaper reaper;
    return reaper;
}

}  // namespace

void ReapAtExit(std::thread thread) { Reaper().Adopt(std::move(thread)); }

void PrepareReaper() { Reaper(); }

}  // namespace quorvia
