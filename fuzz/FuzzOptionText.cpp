// Option text ("name=value" lines) through the dispatcher of a fresh task,
// as the input record (every name accepted) applies it.
#include <algorithm>
#include <cctype>
#include <string>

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
    const std::string text(reinterpret_cast<const char*>(data), size);
    TCustomFFmpeg task;
    // "vhook" loads the library it names; a fuzzed name must not run code
    // from whatever library happens to be installed.
    task.SetVideoHookRegistry(nullptr);
    try {
        task.ParseOptionText(text, true);
    } catch (const FFmpegException&) {
        // Refused option text is an expected outcome.
    }
    return 0;
}
