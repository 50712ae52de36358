#include "player/EventRing.h"

namespace quorvia {

void TEventRing::Push(const TPlayerEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int newest = (first_ + count_ - 1) % kSlots;
        if (count_ > 0 && slots_[newest].Kind == event.Kind) {
            slots_[newest] = event;
        } else {
            if (count_ == kSlots) {  // full: the oldest gives way
                first_ = (first_ + 1) % kSlots;
                --count_;
            }
            slots_[(first_ + count_) % kSlots] = event;
            ++count_;
        }
    }
    wake_.notify_all();
}

std::optional<TPlayerEvent> TEventRing::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0) return std::nullopt;
    const TPlayerEvent event = slots_[first_];
    first_ = (first_ + 1) % kSlots;
    --count_;
    return event;
}

bool TEventRing::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, timeout, [this] { return count_ > 0; });
}

void TEventRing::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = 0;
    count_ = 0;
}

int TEventRing::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

}  // namespace quorvia
