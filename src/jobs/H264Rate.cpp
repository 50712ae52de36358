#include "jobs/H264Rate.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/options/OptionPresetTable.h"
#include "engine/options/OptionPresets.h"

namespace quorvia {

namespace {

// Limits of the levels (macroblocks per second, macroblocks per frame,
// kbit/s of the Main profile; High allows 1.25 times that, left as margin).
struct TLevel {
    int Idc;
    int64_t MacroblocksPerSecond;
    int64_t FrameMacroblocks;
    int64_t MaxKbits;
};

constexpr TLevel kLevels[] = {
    {10, 1485, 99, 64},           {11, 3000, 396, 192},         {12, 6000, 396, 384},
    {13, 11880, 396, 768},        {20, 11880, 396, 2000},       {21, 19800, 792, 4000},
    {22, 20250, 1620, 4000},      {30, 40500, 1620, 10000},     {31, 108000, 3600, 14000},
    {32, 216000, 5120, 20000},    {40, 245760, 8192, 20000},    {41, 245760, 8192, 50000},
    {42, 522240, 8704, 50000},    {50, 589824, 22080, 135000},  {51, 983040, 36864, 240000},
    {52, 2073600, 36864, 240000},
};

// A numeric line of the preset ("maxrate=1500000").
std::optional<int64_t> PresetValue(const TOptionsPreset& preset, const char* key)
{
    std::optional<int64_t> value;
    for (const std::string& line : PresetTextLines(preset.Text)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.compare(0, eq, key) != 0) continue;
        try {
            value = std::stoll(line.substr(eq + 1));
        } catch (const std::exception&) {
        }
    }
    return value;
}

}  // namespace

int H264LevelFitting(int width, int height, double frameRate, int64_t maxRate)
{
    const int64_t frame = int64_t((width + 15) / 16) * ((height + 15) / 16);
    const double perSecond = frame * (frameRate > 0 ? frameRate : 25.0);
    for (const TLevel& l : kLevels) {
        if (frame <= l.FrameMacroblocks && perSecond <= l.MacroblocksPerSecond && maxRate <= l.MaxKbits * 1000)
            return l.Idc;
    }
    return kLevels[std::size(kLevels) - 1].Idc;
}

TH264Limits H264LimitsFor(const TH264Job& job)
{
    TH264Limits limits;
    const TOptionsPreset* preset = FindBuiltinOptionPreset(job.Preset);
    if (!preset) return limits;
    const int64_t presetMax = PresetValue(*preset, "maxrate").value_or(0);
    const int64_t presetBuffer = PresetValue(*preset, "bufsize").value_or(0);
    int64_t maxRate = presetMax;
    if (presetMax > 0 && job.BitRate > presetMax) {
        maxRate = std::max<int64_t>(job.ProfileMaxRate > 0 ? int64_t(job.ProfileMaxRate) * 1000 : 0, job.BitRate);
        const int64_t buffer = job.ProfileBufferSize > 0 ? int64_t(job.ProfileBufferSize) * 1000 : presetBuffer;
        limits.MaxRate = maxRate;
        limits.BufferSize = std::max(buffer, maxRate);
    }
    if (PresetValue(*preset, "level") || job.ProfileLevel > 0) {
        const int fitting = H264LevelFitting(job.Width, job.Height, job.FrameRate, std::max(maxRate, job.BitRate));
        limits.Level = std::max(job.ProfileLevel, fitting);
    }
    return limits;
}

}  // namespace quorvia
