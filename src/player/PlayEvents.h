#pragma once
// The play thread's event queue (what the SDL event loop carried in the
// original design): quit, refresh, resize, expose and aspect change.
//
// Threads: any thread pushes; the play thread waits and takes.
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quorvia {

enum class TPlayEventKind { Quit, Refresh, Resize, Expose, AspectChange };

struct TPlayEvent {
    TPlayEventKind Kind = TPlayEventKind::Refresh;
    int Width = 0, Height = 0;
};

class TPlayEventQueue {
public:
    void Push(const TPlayEvent& event)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(event);
        }
        cond_.notify_one();
    }
    TPlayEvent Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait(lock, [this] { return !events_.empty(); });
        const TPlayEvent event = events_.front();
        events_.pop_front();
        return event;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<TPlayEvent> events_;
};

}  // namespace quorvia
