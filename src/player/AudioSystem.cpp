/*
 * Counts users of SDL's audio subsystem under one lock: the acquire that finds no users
 * initialises it, retrying with the dummy driver if the chosen one fails, and the release that
 * leaves none quits it. A failed acquire leaves the count unchanged.
 */
#include "player/AudioSystem.h"

#include <SDL2/SDL.h>
#include <mutex>

#include "media/Logger.h"
#include "player/PlayerMessages.h"

namespace quorvia {

namespace {
std::mutex gLock;
int gUsers = 0;
}  // namespace

const char* AudioDriverName(TAudioDriver driver)
{
    switch (driver) {
    case adDirectSound: return "pulseaudio";
    case adWaveOut: return "alsa";
    default: return "";
    }
}

bool AcquireAudioSystem(TAudioDriver driver, const void* logSender, std::string& error)
{
    // Logging waits for the log handler: never done under the lock.
    std::string fallbackReason, driverInUse;
    const char* name = AudioDriverName(driver);
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gUsers == 0) {
            // A normal-priority hint: an SDL_AUDIODRIVER set by the user still wins.
            SDL_SetHint(SDL_HINT_AUDIODRIVER, *name ? name : nullptr);
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
                fallbackReason = SDL_GetError();
                // Override priority beats a user's SDL_AUDIODRIVER, which the normal-priority hint
                // above would not.
                SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
                const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
                // Cleared whether or not the dummy started, so a later first acquire tries the
                // chosen driver again.
                SDL_ResetHint(SDL_HINT_AUDIODRIVER);
                if (!ok) {
                    error = SDL_GetError();
                    return false;
                }
            }
            const char* current = SDL_GetCurrentAudioDriver();
            driverInUse = current ? current : "";
        }
        ++gUsers;
    }
    if (!fallbackReason.empty())
        FFLogger().LogFmt(logSender, llWarning, msg::player::AudioFallbackToDummy, name, fallbackReason.c_str());
    if (!driverInUse.empty()) FFLogger().LogFmt(logSender, llDebug, msg::player::UsingAudioDriver, driverInUse.c_str());
    return true;
}

void ReleaseAudioSystem()
{
    std::lock_guard<std::mutex> lock(gLock);
    // A release with no users is ignored rather than driving the count negative.
    if (gUsers > 0 && --gUsers == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void ReleaseSdlThreadState() { SDL_TLSCleanup(); }

}  // namespace quorvia
