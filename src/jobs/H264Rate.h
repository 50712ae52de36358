#pragma once
// Rate limits of an H.264 job. The built-in device presets carry a maxrate,
// bufsize and level of their own that would cap the bit rate the user chose
// (a 6000 kbit/s choice coming out at 1500 kbit/s, level 3.0): the chosen
// rate wins, the profile's limits ("paraMaxBitrate", "paraBufferSize",
// "paraLevel") are taken where they fit, and the level is one that allows the
// frame size, frame rate and rate.
#include <cstdint>
#include <string>

namespace quorvia {

struct TH264Limits {
    int64_t MaxRate = 0;     // bits/s; 0: keep the preset's
    int64_t BufferSize = 0;  // bits; 0: keep the preset's
    int Level = 0;           // level x 10; 0: keep the preset's
};

struct TH264Job {
    std::string Preset;         // built-in preset name ("libx264-mp4")
    int64_t BitRate = 0;        // the job's video bit rate, bits/s
    int Width = 0, Height = 0;  // output frame size
    double FrameRate = 0;       // frames/s; 0 unknown
    int ProfileMaxRate = 0;     // "paraMaxBitrate", kbit/s (0: none)
    int ProfileBufferSize = 0;  // "paraBufferSize", kbit (0: none)
    int ProfileLevel = 0;       // "paraLevel", level x 10 (0: none)
};

TH264Limits H264LimitsFor(const TH264Job& job);

// The lowest level (x 10) whose limits allow the size, rate and bit rate;
// 52 when none does.
int H264LevelFitting(int width, int height, double frameRate, int64_t maxRate);

}  // namespace quorvia
