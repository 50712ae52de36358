#pragma once
// The commands of the player's play thread, in the order they were posted:
// the caller's (open, stop, pause, resume, seek), the playback threads'
// (refresh, open finished, quit at a range end or after a failure) and the
// frame sink's (resize, expose). The play thread owns the playback and is the
// only one to apply them.
//
// Threads: any thread pushes; the play thread waits and takes.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace quorvia {

class IFrameSink;

enum class TPlayEventKind {
    Quit, Refresh, Resize, Expose, AspectChange, Opened,
    Open, Stop, Pause, Resume, Seek, SeekRelative, Shutdown,
    Started  // the file open event has been handled: the pictures may start
};

struct TOpenRequest;  // FFPlayer.h


struct TPlayEvent {
    TPlayEvent() = default;
    TPlayEvent(TPlayEventKind kind, int width = 0, int height = 0) : Kind(kind), Width(width), Height(height) {}

    TPlayEventKind Kind = TPlayEventKind::Refresh;
    int Width = 0, Height = 0;
    // Playback the event belongs to (stamped when a playback thread pushes it):
    // a quit or open report of a playback already gone is ignored.
    uint64_t Generation = 0;
    uint8_t Flags = 0;       // Seek, SeekRelative
    int64_t Position = 0;    // Seek: us or bytes
    double Offset = 0;       // SeekRelative: seconds
    uint64_t Ticket = 0;     // Stop: answered through the player's stop count
    std::shared_ptr<TOpenRequest> Open;
};

class TPlayEventQueue {
public:
    void Push(TPlayEvent event)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(event));
        }
        cond_.notify_one();
    }
    TPlayEvent Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait(lock, [this] { return !events_.empty(); });
        TPlayEvent event = std::move(events_.front());
        events_.pop_front();
        return event;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<TPlayEvent> events_;
};

}  // namespace quorvia
