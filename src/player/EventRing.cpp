/*
 * Keeps the ring's merged, bounded queue and its drain handshake under one mutex: Push merges or
 * appends and reports whether a drain must start, and Take hands out the front or, when empty,
 * clears the draining flag so the next Push starts a new drain.
 */
#include "player/EventRing.h"

#include <algorithm>

namespace quorvia {

bool TEventRing::Push(const TPlayerEvent& event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (event.Kind == TPlayerEventKind::Position && !events_.empty() &&
        events_.back().Kind == TPlayerEventKind::Position) {
        events_.back() = event;
    } else {
        // When the ring is full and holds no position report, nothing is erased and the deque
        // grows past kSlots.
        if (static_cast<int>(events_.size()) >= kSlots) {
            const auto oldest = std::find_if(events_.begin(), events_.end(), [](const TPlayerEvent& e) {
                return e.Kind == TPlayerEventKind::Position;
            });
            if (oldest != events_.end()) events_.erase(oldest);
        }
        events_.push_back(event);
    }
    const bool start = !draining_;
    draining_ = true;
    return start;
}

std::optional<TPlayerEvent> TEventRing::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_.empty()) {
        draining_ = false;
        return std::nullopt;
    }
    TPlayerEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

void TEventRing::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

int TEventRing::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(events_.size());
}

}  // namespace quorvia
