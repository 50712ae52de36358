#pragma once
// The player's queue of events on their way to the handlers (file open,
// position, state, error), between the playback threads (producers) and the
// delivering thread (consumer). A position report replaces a position report
// that is still the newest queued entry, so a burst of reports reaches the
// handler as one carrying the latest position; every other event is kept.
// Past kSlots entries the oldest position report gives way; state, open and
// error events are never dropped.
//
// Threads: guarded by its own mutex. Push tells the producer whether the queue
// was idle (nobody is draining it: the caller must arrange a drain); Take
// marks the queue idle when it hands out nothing.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "player/PlayerTypes.h"

namespace quorvia {

enum class TPlayerEventKind { Position, State, FileOpen, Error };

struct TPlayerEvent {
    TPlayerEventKind Kind = TPlayerEventKind::Position;
    int64_t Position = 0;  // Position: us; FileOpen: the duration
    TPlayState State = psPlay;
    int FrameWidth = -1, FrameHeight = -1;    // FileOpen
    int ScreenWidth = 0, ScreenHeight = 0;    // FileOpen: the display size before the handler
    std::string Message;                      // Error
    uint64_t Generation = 0;                  // the playback that raised it
};

class TEventRing {
public:
    static constexpr int kSlots = 10;

    // Queues the event; true when the ring was idle and a drain must be started.
    bool Push(const TPlayerEvent& event);
    // The oldest event; none (and the ring becomes idle) when it is empty.
    std::optional<TPlayerEvent> Take();
    void Clear();
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::deque<TPlayerEvent> events_;
    bool draining_ = false;
};

}  // namespace quorvia
