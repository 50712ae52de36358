#include "jobs/ModernEncoders.h"

#include <string_view>

namespace quorvia {

namespace {

struct TModernEncoder {
    std::string_view Name;
    std::string_view Options;  // option text, one "name=value" per line
};

constexpr TModernEncoder kModernEncoders[] = {
    // "fast" is about twice as quick as the default "medium" for a few per
    // cent more bits. x265 prints its banner straight to the terminal unless
    // its own log level is lowered.
    {"libx265", "preset=fast\nx265-params=log-level=error"},
    // "good" with the fastest speed of that deadline; rows of a tile are
    // coded in parallel, which is what keeps two cores busy at 1080p.
    {"libvpx-vp9", "deadline=good\ncpu-used=5\nrow-mt=1\ntile-columns=2"},
    // Preset 10 of 0..13: faster than real time at 1080p on two cores.
    {"libsvtav1", "preset=10"},
};

// MP4 players (Apple's among them) accept HEVC only under the "hvc1" tag,
// with the parameter sets in the sample description.
bool InMp4Family(const std::string& format)
{
    return format == "mp4" || format == "mov" || format == "ipod";
}

void AppendOptionText(std::string& text, std::string_view lines)
{
    if (!text.empty()) text += "\n";
    text += lines;
}

}  // namespace

bool ApplyModernVideoCodec(const std::string& v, const std::string& format, TOutputOptions& O)
{
    for (const TModernEncoder& e : kModernEncoders) {
        if (v != e.Name) continue;
        O.VideoCodec = v;
        AppendOptionText(O.ExtOptions, e.Options);
        if (v == "libx265" && InMp4Family(format)) O.VideoTag = "hvc1";
        return true;
    }
    return false;
}

void ApplyModernAudioCodec(TOutputOptions& O)
{
    constexpr int kOpusRate = 48000;
    if (O.AudioCodec == "libopus" && O.AudioSampleRate <= 0) O.AudioSampleRate = kOpusRate;
}

}  // namespace quorvia
