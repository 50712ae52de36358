#pragma once
// A thread of the player's own that runs posted calls in order: where the
// events are delivered when they are not to run on the user-interface thread
// (or the dispatcher cannot post). Started at the first call, joined by its
// owner's destruction; calls posted after Close are dropped.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvia {

class TEventWorker {
public:
    TEventWorker() = default;
    ~TEventWorker() { Close(); }
    TEventWorker(const TEventWorker&) = delete;
    TEventWorker& operator=(const TEventWorker&) = delete;

    // False when the worker is closed or its thread cannot be started.
    bool Post(std::function<void()> call);
    // Runs what is queued, then joins the thread (not from the worker itself).
    void Close();
    bool OnWorker() const { return std::this_thread::get_id() == id_; }

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<std::function<void()>> calls_;
    bool closed_ = false;
    std::thread thread_;
    std::thread::id id_;
};

}  // namespace quorvia
