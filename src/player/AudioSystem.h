#pragma once
// SDL's audio subsystem, shared by every player of the process: the first
// user initialises it with the chosen driver, the last one shuts it down.
#include <string>

#include "player/PlayerTypes.h"

namespace quorvia {

// SDL2 driver name of an audio driver setting; empty for SDL's own choice.
const char* AudioDriverName(TAudioDriver driver);

// Initialises the audio subsystem for one more user; false with SDL's error
// text when even the dummy driver cannot be started.
bool AcquireAudioSystem(TAudioDriver driver, const void* logSender, std::string& error);
void ReleaseAudioSystem();

// Frees what SDL keeps per thread (its error text); called at the end of a
// thread of ours that has called SDL.
void ReleaseSdlThreadState();

}  // namespace quorvia
