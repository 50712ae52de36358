#include "jobs/EditingEncoders.h"

#include <string_view>

namespace quorvia {

namespace {

struct TEditingEncoder {
    std::string_view Name;
    std::string_view Codec;
    std::string_view Options;  // option text, one "name=value" per line
};

// Profiles by number (the engine checks the number against every encoder
// that has a "profile"): ProRes 2 = 422, 3 = 422 HQ, both 10-bit; DNxHR 2 =
// SQ, 3 = HQ, both 8-bit 4:2:2.
constexpr TEditingEncoder kEditingEncoders[] = {
    {"prores", "prores_ks", "profile=2\npix_fmt=yuv422p10le"},
    {"prores_hq", "prores_ks", "profile=3\npix_fmt=yuv422p10le"},
    {"dnxhr_sq", "dnxhd", "profile=2\npix_fmt=yuv422p"},
    {"dnxhr_hq", "dnxhd", "profile=3\npix_fmt=yuv422p"},
};

}  // namespace

bool ApplyEditingVideoCodec(const std::string& v, TOutputOptions& O)
{
    for (const TEditingEncoder& e : kEditingEncoders) {
        if (v != e.Name) continue;
        O.VideoCodec = e.Codec;
        O.VideoBitrate = -1;
        if (!O.ExtOptions.empty()) O.ExtOptions += "\n";
        O.ExtOptions += e.Options;
        return true;
    }
    return false;
}

bool IsEditingVideoEncoder(const std::string& v) { return !EditingVideoCodec(v).empty(); }

std::string EditingVideoCodec(const std::string& v)
{
    for (const TEditingEncoder& e : kEditingEncoders)
        if (v == e.Name) return std::string(e.Codec);
    return {};
}

}  // namespace quorvia
