#pragma once
// Where a thread goes whose owner let go of it on the thread itself (a fault
// of the caller that cannot join): the process joins it at exit instead of
// leaving it detached.
#include <thread>

namespace quorvia {

// Takes the thread; joined when the process exits.
void ReapAtExit(std::thread thread);
// Makes the reaper now: call before starting a thread that may be handed to
// it, so that the reaper is destroyed (joining) after what that thread uses.
void PrepareReaper();

}  // namespace quorvia
