#pragma once
// Exceptions stop at the boundary of every playback thread and of the audio
// callback: there they become the player's error event and the playback
// stops, instead of ending the program.
#include <utility>

namespace quorvia {
struct TPlaybackState;
}

namespace quorvia::playback {

// Call inside a catch block: logs the exception being handled with the name of
// the thread and raises the player's error event (FFPlayer.cpp).
void ReportThreadFailure(TPlaybackState& s, const char* where) noexcept;

template <class F>
void Guarded(TPlaybackState& s, const char* where, F&& body) noexcept
{
    try {
        std::forward<F>(body)();
    } catch (...) {
        ReportThreadFailure(s, where);
    }
}

}  // namespace quorvia::playback
