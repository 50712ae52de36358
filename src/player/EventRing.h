#pragma once
// The player's 10-slot ring of position and state events between the
// playback threads (producers) and the event thread (consumer). A new event
// of the same kind as the newest queued one replaces it, so a burst of
// position reports reaches the handler as one carrying the latest position.
//
// Threads: guarded by its own mutex; Wait blocks the consumer until an event
// is queued or the ring is closed.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "player/PlayerTypes.h"

namespace quorvia {

enum class TPlayerEventKind { Position, State, Finish };

struct TPlayerEvent {
    TPlayerEventKind Kind = TPlayerEventKind::Position;
    int64_t Position = 0;
    TPlayState State = psPlay;
};

class TEventRing {
public:
    static constexpr int kSlots = 10;

    void Push(const TPlayerEvent& event);
    // The oldest event, if any.
    std::optional<TPlayerEvent> Take();
    // Waits until an event is queued (true) or the time is up.
    bool Wait(std::chrono::milliseconds timeout);
    void Clear();
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::array<TPlayerEvent, kSlots> slots_{};
    int first_ = 0;
    int count_ = 0;
};

}  // namespace quorvia
