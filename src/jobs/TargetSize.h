#pragma once
// Fitting a video to a file size: the video bit rate that fills the target
// once the sound and the container's own bytes are counted, and whether the
// picture it gives is worth watching. A megabyte here is 1,000,000 bytes, as
// upload forms and mail services count.
#include <cstdint>
#include <optional>
#include <string>

namespace quorvia {

// "paraTargetSize" of a profile's program INI section: megabytes, "0" or
// absent for none.
inline constexpr const char* kParaTargetSize = "paraTargetSize";

// Below this many bits per pixel and picture the picture falls apart.
inline constexpr double kWatchableBitsPerPixel = 0.05;

struct TSizeFit {
    int64_t VideoBitRate = 0;  // bits/s
    double BitsPerPixel = 0;   // per pixel and picture, 0 when the picture is unknown
};

// The video rate for `megabytes` over `seconds` with `audioBitRate` bits/s of
// sound (0 none), in the container of the format keyword, for the encoder
// videoCodec; pixels and frame rate only give BitsPerPixel. Nothing when the
// size cannot hold even the sound, or when the length is unknown.
std::optional<TSizeFit> FitToSize(double megabytes, double seconds, int64_t audioBitRate,
                                  const std::string& format, const std::string& videoCodec, int width, int height,
                                  double frameRate);

// Encoders that take two passes (the first writes statistics the second
// uses to spread the bits); the others code in one pass to the average rate.
bool TakesTwoPasses(const std::string& videoCodec);

// The encoder a container keyword ("flv", "mov", "3gp") picks when the
// profile names none; "" when the keyword names no muxer.
std::string ContainerVideoEncoder(const std::string& format);

// The largest of the usual frame sizes (16:9 or 4:3 after the source) that
// keeps at least kWatchableBitsPerPixel; "" when none of them does.
std::string WatchableFrameSize(int64_t videoBitRate, double frameRate, int sourceWidth, int sourceHeight);

}  // namespace quorvia
