#pragma once
// What the harnesses share: a scratch file holding the current input (for
// readers that take a file name) and a silenced logger.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "media/Loader.h"
#include "media/Logger.h"

extern "C" {
#include <libavutil/log.h>
}

namespace quorvia::fuzz {

// One file per process, on tmpfs when there is one: the INI writer syncs
// every write, which a disk would make slow.
inline const std::string& ScratchFile(const char* suffix)
{
    static const std::string path = [suffix] {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
        return std::string(dir) + "/quorvia-fuzz-" + std::to_string(::getpid()) + suffix;
    }();
    static const int removed = std::atexit([] { ::unlink(path.c_str()); });
    (void)removed;
    return path;
}

inline const std::string& WriteScratch(const uint8_t* data, size_t size, const char* suffix = "")
{
    const std::string& path = ScratchFile(suffix);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    return path;
}

// Messages cost time and say nothing here; "loglevel" in fuzzed option text
// may raise the level again, so every run lowers it first.
inline void Silence()
{
    FFLogger().SetLogLevel(llQuiet);
    av_log_set_level(AV_LOG_QUIET);
}

// The engine's libraries, as the program loads them at start-up.
inline void LoadEngineLibraries()
{
    if (!FFLoader().Load(EngineLibraries())) std::abort();
}

}  // namespace quorvia::fuzz
