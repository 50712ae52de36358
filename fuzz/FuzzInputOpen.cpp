// The engine's input opening on a file of arbitrary bytes: demux, stream
// parameters, decoder contexts and what the option state learns from them.
#include "FuzzSupport.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"

using namespace quorvia;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::LoadEngineLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Silence();
    TCustomFFmpeg task;
    // Playlists and concat lists in the input may name further files: local
    // files only, never the network.
    task.SetOption("protocol_whitelist", "file");
    try {
        task.OpenInput(fuzz::WriteScratch(data, size));
    } catch (const FFmpegException&) {
    }
    task.Cleanup();
    return 0;
}
