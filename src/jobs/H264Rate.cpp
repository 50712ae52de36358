#include "jobs/H264Rate.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/options/OptionPresetTable.h"
#include "engine/options/OptionPresets.h"

namespace quorvia {

namespace {

// Limits of the levels (macroblocks per second, macroblocks per frame,
// kbit/s and coded picture buffer in kbit of the Baseline and Main profiles;
// High allows 1.25 times that, left as margin).
struct TLevel {
    int Idc;
    int64_t MacroblocksPerSecond;
    int64_t FrameMacroblocks;
    int64_t MaxKbits;
    int64_t MaxBufferKbits;
};

constexpr TLevel kLevels[] = {
    {10, 1485, 99, 64, 175},           {11, 3000, 396, 192, 500},         {12, 6000, 396, 384, 1000},
    {13, 11880, 396, 768, 2000},       {20, 11880, 396, 2000, 2000},      {21, 19800, 792, 4000, 4000},
    {22, 20250, 1620, 4000, 4000},     {30, 40500, 1620, 10000, 10000},   {31, 108000, 3600, 14000, 14000},
    {32, 216000, 5120, 20000, 20000},  {40, 245760, 8192, 20000, 25000},  {41, 245760, 8192, 50000, 62500},
    {42, 522240, 8704, 50000, 62500},  {50, 589824, 22080, 135000, 135000}, {51, 983040, 36864, 240000, 240000},
    {52, 2073600, 36864, 240000, 240000},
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

int H264LevelFitting(int width, int height, double frameRate, int64_t maxRate, int64_t bufferSize)
{
    const int64_t frame = int64_t((width + 15) / 16) * ((height + 15) / 16);
    const double perSecond = frame * (frameRate > 0 ? frameRate : 25.0);
    for (const TLevel& l : kLevels) {
        if (frame <= l.FrameMacroblocks && perSecond <= l.MacroblocksPerSecond && maxRate <= l.MaxKbits * 1000 &&
            bufferSize <= l.MaxBufferKbits * 1000)
            return l.Idc;
    }
    return kLevels[std::size(kLevels) - 1].Idc;
}

TH264Limits H264LimitsFor(const TH264Job& job)
{
    TH264Limits limits;
    const TOptionsPreset* preset = FindBuiltinOptionPreset(job.Preset);
    if (!preset) return limits;
    constexpr int64_t kKbit = 1000;
    // The profile's own limits, the preset's where the profile has none.
    int64_t maxRate = job.ProfileMaxRate > 0 ? job.ProfileMaxRate * kKbit : PresetValue(*preset, "maxrate").value_or(0);
    int64_t buffer =
        job.ProfileBufferSize > 0 ? job.ProfileBufferSize * kKbit : PresetValue(*preset, "bufsize").value_or(0);
    // The chosen rate wins over a lower cap; a buffer of less than a second
    // at the lifted cap would starve it.
    if (maxRate > 0 && job.BitRate > maxRate) {
        maxRate = job.BitRate;
        if (job.ProfileBufferSize <= 0) buffer = std::max(buffer, maxRate);
    }
    // The lowest level from the profile's up that allows the picture, the
    // peak rate and the buffer; beyond the highest level the buffer shrinks.
    const int level = std::max(job.ProfileLevel, H264LevelFitting(job.Width, job.Height, job.FrameRate,
                                                                   std::max(maxRate, job.BitRate), buffer));
    for (const TLevel& l : kLevels)
        if (l.Idc == level) buffer = std::min(buffer, l.MaxBufferKbits * kKbit);
    limits.MaxRate = maxRate;
    limits.BufferSize = buffer;
    limits.Level = level;
    return limits;
}

}  // namespace quorvia
