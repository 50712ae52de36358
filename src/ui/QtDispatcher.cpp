/*
 * Runs functions on the Qt application's thread. A hidden QObject living on that thread keeps a
 * mutex-guarded deque of calls and drains all of it each time it receives its custom event. Post
 * queues a call and returns at once. RunAndWait from another thread queues a wrapper, blocks until
 * that wrapper has run, then rethrows any exception it captured. With no application, or on the
 * application thread, RunAndWait calls the function directly.
 */
#include "ui/QtDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace quorvia::ui {

namespace {

// Lives on the user-interface thread; each posted wake-up drains the queue.
class TCallWaker : public QObject {
public:
    // The first user event type marks a wake-up; every other event goes to QObject.
    static constexpr QEvent::Type kWake = QEvent::User;

    bool event(QEvent* e) override
    {
        if (e->type() != kWake) return QObject::event(e);
        // Each Queue posts one event, but one wake-up drains everything, so later wake-ups may
        // find the deque empty and return at once.
        RunQueued();
        return true;
    }

    void Queue(std::function<void()> fn)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The call is in the deque before the event is posted, so the woken handler always
            // finds it.
            calls_.push_back(std::move(fn));
        }
        QCoreApplication::postEvent(this, new QEvent(kWake));
    }

    void RunQueued()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (calls_.empty()) return;
                // One call is taken under the lock and run outside it, so a call may Queue further
                // calls without deadlocking.
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            // Nothing may leave through Qt's event handling.
            try {
                // A throwing call is dropped; RunAndWait's wrapper catches its own exception
                // first.
                call();
            } catch (...) {
            }
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

// The waker of the running application, made on its first use.
TCallWaker* Waker()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    static std::mutex lock;
    static TCallWaker* waker = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // Created on first use under a static mutex, then moved to the application thread so its
    // events are delivered there even when first used from a worker.
    if (!waker) {
        waker = new TCallWaker;
        if (waker->thread() != app->thread()) waker->moveToThread(app->thread());
        // Goes with the application; calls still queued are dropped.
        QObject::connect(app, &QObject::destroyed, [] {
            std::lock_guard<std::mutex> inner(lock);
            waker = nullptr;
        });
        // The application owns the waker and deletes it; the destroyed handler clears the pointer
        // so a later application gets a fresh one.
        waker->setParent(app);
    }
    return waker;
}

}  // namespace

bool TQtDispatcher::IsMainThread() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    // With no application every thread counts as the main one, so RunAndWait runs inline.
    return !app || QThread::currentThread() == app->thread();
}

void TQtDispatcher::RunAndWait(const std::function<void()>& fn)
{
    // On the application thread, waiting for the queue would block the very thread that drains it,
    // so the call runs inline.
    TCallWaker* waker = IsMainThread() ? nullptr : Waker();
    if (!waker) {
        fn();
        return;
    }
    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;
    std::exception_ptr error;
    // Captures locals by reference; they stay alive because this frame waits until done is set.
    waker->Queue([&] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        // done is set under the mutex after fn has returned, so the waiter cannot miss the
        // notification.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        cond.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock, [&] { return done; });
    lock.unlock();
    if (error) std::rethrow_exception(error);
}

void TQtDispatcher::ProcessPendingEvents() { QCoreApplication::processEvents(); }

bool TQtDispatcher::Post(std::function<void()> fn)
{
    // Post queues even on the application thread, so the call runs at the next event processing,
    // never inline.
    TCallWaker* waker = Waker();
    if (!waker) return false;
    waker->Queue(std::move(fn));
    return true;
}

}  // namespace quorvia::ui
