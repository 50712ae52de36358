// A preset file ("fpre") read and applied by a fresh task, and each of its
// lines through the mapping the built-in presets take.
#include <string>

#include "FuzzSupport.h"
#include "engine/options/OptionPresets.h"
#include "engine/options/PresetLineMapping.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "engine/options/OptionValues.h"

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
    try {
        task.ApplyPreset("fpre", fuzz::WriteScratch(data, size, ".ffpreset"));
    } catch (const FFmpegException&) {
        // Refused preset text is an expected outcome.
    }
    for (const std::string& line : PresetTextLines(std::string(reinterpret_cast<const char*>(data), size))) {
        try {
            const TPresetLine parts = SplitPresetLine("fuzz", line);
            MapBuiltinPresetLine(TrimText(parts.Key), TrimText(parts.Value));
        } catch (const FFmpegException&) {
        }
    }
    return 0;
}
