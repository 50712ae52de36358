#pragma once
// Rate limits of an H.264 job. The profile's limits ("paraMaxBitrate",
// "paraBufferSize", "paraLevel") come first, the built-in device preset's
// maxrate and bufsize where the profile has none; the bit rate the user chose
// wins over a lower cap (a 6000 kbit/s choice must not come out at 1500).
// The level signalled is the lowest from the profile's up that allows the
// frame size, frame rate, peak rate and buffer, so that the stream stays
// within the level it claims.
#include <cstdint>
#include <string>

namespace quorvia {

struct TH264Limits {
    int64_t MaxRate = 0;     // bits/s; 0: none
    int64_t BufferSize = 0;  // bits; 0: none
    int Level = 0;           // level x 10; 0: no preset known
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

// The lowest level (x 10) whose limits allow the size, rate, bit rate and
// buffer (bits); 52 when none does.
int H264LevelFitting(int width, int height, double frameRate, int64_t maxRate, int64_t bufferSize = 0);

}  // namespace quorvia
