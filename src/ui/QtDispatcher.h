#pragma once
// "Run on the user-interface thread" for the desktop program: directly when
// already on that thread, otherwise through one process-wide queue of calls
// that the user-interface thread drains when Qt wakes it. The queue is ours
// (not Qt's call objects), so the hand-over of a call is visible to the race
// checker. RunAndWait re-raises an exception of the function on the caller.
#include "app/Dispatcher.h"

namespace quorvia::ui {

class TQtDispatcher : public IDispatcher {
public:
    bool IsMainThread() const override;
    void RunAndWait(const std::function<void()>& fn) override;
    void ProcessPendingEvents() override;
    bool Post(std::function<void()> fn) override;
};

}  // namespace quorvia::ui
