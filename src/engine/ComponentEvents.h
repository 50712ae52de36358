#pragma once
// The thread that delivers a component's terminate events, one at a time, in
// the order they were posted: a task's own event is posted before the final
// event that it completes, so the handler sees them in that order.
//
// Threads: Post from any thread, also under the component's locks (it only
// queues); the deliveries run on the queue's thread, started on first use
// and joined by Close or destruction. A delivery's exception is the poster's
// business (the component logs it); anything still escaping is dropped here.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quorvia {

class TComponentEventQueue {
public:
    TComponentEventQueue() = default;
    ~TComponentEventQueue() { Close(); }
    TComponentEventQueue(const TComponentEventQueue&) = delete;
    TComponentEventQueue& operator=(const TComponentEventQueue&) = delete;

    // Queues a delivery; false (nothing queued) once closed or when no
    // thread can be started.
    bool Post(std::function<void()> delivery);
    // Nothing queued and nothing being delivered.
    bool Idle() const;
    // Waits until Idle; on the queue's thread returns at once (the
    // deliveries after the running one wait for it).
    void WaitIdle() const;
    bool OnOwnThread() const { return state_->Id.load() == std::this_thread::get_id(); }
    // Drops what is not delivered yet, waits for the running delivery and
    // joins the thread. On the queue's thread itself (a handler freeing its
    // component) it cannot join: asserts in a debug build, otherwise the
    // thread ends after the running delivery and the process reaps it.
    void Close();

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Changed;
        std::deque<std::function<void()>> Queue;  // under Lock
        bool Delivering = false;                  // under Lock
        bool Closed = false;                      // under Lock
        std::atomic<std::thread::id> Id{};
    };
    static void Run(const std::shared_ptr<TState>& state);

    // Shared with the thread, which may outlive the queue in the fault case of Close.
    std::shared_ptr<TState> state_ = std::make_shared<TState>();
    std::mutex threadLock_;
    std::thread thread_;  // under threadLock_
};

}  // namespace quorvia
