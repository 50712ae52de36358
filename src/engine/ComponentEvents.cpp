/*
 * Runs a single thread per queue that delivers posted callbacks in posting order, one at a time.
 * Post queues under the state lock and starts the thread on first use. Run pops each delivery,
 * sets Delivering, and calls it with the lock released. Idle and WaitIdle look at the queue and
 * that flag. Close marks the state closed, drops what is undelivered and joins the thread. The
 * shared TState lets the thread keep working on the state if it outlives the queue object.
 */
#include "engine/ComponentEvents.h"

#include <cassert>
#include <pthread.h>
#include <system_error>

#include "engine/task/ThreadReaper.h"

namespace quorvia {

bool TComponentEventQueue::Post(std::function<void()> delivery)
{
    {
        std::lock_guard<std::mutex> lock(state_->Lock);
        if (state_->Closed) return false;
        state_->Queue.push_back(std::move(delivery));
    }
    // Notified after the state lock is released, so the woken thread need not wait for it.
    state_->Changed.notify_all();
    std::lock_guard<std::mutex> lock(threadLock_);
    // The thread starts once; later posts only need the notify above.
    if (thread_.joinable()) return true;
    try {
        PrepareReaper();
        // The thread gets its own reference to the state, not a pointer to this queue.
        thread_ = std::thread([state = state_] { Run(state); });
        return true;
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> stateLock(state_->Lock);
        state_->Queue.clear();
        return false;
    }
}

void TComponentEventQueue::Run(const std::shared_ptr<TState>& state)
{
    // Recorded so that OnOwnThread can recognise calls made from inside a delivery.
    state->Id.store(std::this_thread::get_id());
    pthread_setname_np(pthread_self(), "engine-events");
    std::unique_lock<std::mutex> lock(state->Lock);
    for (;;) {
        state->Changed.wait(lock, [&] { return state->Closed || !state->Queue.empty(); });
        if (state->Closed) break;
        std::function<void()> delivery = std::move(state->Queue.front());
        state->Queue.pop_front();
        // Set before the lock is released, so Idle never sees an empty queue while a delivery is
        // still running.
        state->Delivering = true;
        lock.unlock();
        try {
            delivery();
        } catch (...) {
            // The poster reports its handler's failures; nothing leaves the thread.
        }
        delivery = nullptr;  // its captures go before the queue counts as idle
        lock.lock();
        state->Delivering = false;
        state->Changed.notify_all();
    }
    state->Delivering = false;
    state->Changed.notify_all();
}

bool TComponentEventQueue::Idle() const
{
    std::lock_guard<std::mutex> lock(state_->Lock);
    return state_->Queue.empty() && !state_->Delivering;
}

void TComponentEventQueue::WaitIdle() const
{
    // Waiting here would wait for the delivery that is making this call.
    if (OnOwnThread()) return;
    std::unique_lock<std::mutex> lock(state_->Lock);
    // Closing also ends the wait, even with a delivery still running.
    state_->Changed.wait(lock, [&] { return state_->Closed || (state_->Queue.empty() && !state_->Delivering); });
}

void TComponentEventQueue::Close()
{
    std::deque<std::function<void()>> dropped;  // freed outside the lock
    {
        std::lock_guard<std::mutex> lock(state_->Lock);
        state_->Closed = true;
        dropped.swap(state_->Queue);
    }
    state_->Changed.notify_all();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(threadLock_);
        thread = std::move(thread_);
    }
    if (!thread.joinable()) return;
    // Joining waits for the running delivery; later ones were already dropped by the swap above.
    if (!OnOwnThread()) {
        thread.join();
        return;
    }
    assert(!"a component cannot be destroyed from its own terminate handler");
    // The thread cannot join itself, so it is handed to ReapAtExit instead.
    ReapAtExit(std::move(thread));
}

}  // namespace quorvia
