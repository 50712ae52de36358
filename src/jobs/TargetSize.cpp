#include "jobs/TargetSize.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace quorvia {

namespace {

// The container's own share of the file: headers, indexes and, in MPEG-TS,
// packet headers and padding of every 188 bytes.
double ContainerShare(const std::string& format)
{
    if (format == "mpegts" || format == "vob") return 0.06;
    if (format == "mpeg" || format == "vcd" || format == "svcd" || format == "dvd") return 0.03;
    if (format == "avi" || format == "asf" || format == "wmv" || format == "flv") return 0.02;
    return 0.01;
}

// Encoders land around their average, not on it: aim a little lower, as a
// file over an upload limit is worth nothing.
constexpr double kAim = 0.98;

// libvpx's two passes land about 5 % under the average they are given.
double EncoderShortfall(const std::string& videoCodec) { return videoCodec == "libvpx-vp9" ? 1.04 : 1.0; }

}  // namespace

std::optional<TSizeFit> FitToSize(double megabytes, double seconds, int64_t audioBitRate,
                                  const std::string& format, const std::string& videoCodec, int width, int height,
                                  double frameRate)
{
    if (!(megabytes > 0) || !(seconds > 0)) return std::nullopt;
    const double bits = megabytes * 8e6 * (1.0 - ContainerShare(format)) * kAim;
    const double video = (bits / seconds - static_cast<double>(std::max<int64_t>(audioBitRate, 0))) *
                         EncoderShortfall(videoCodec);
    if (video < 1000) return std::nullopt;
    TSizeFit fit;
    fit.VideoBitRate = static_cast<int64_t>(std::min(video, 2e9));
    if (width > 0 && height > 0 && frameRate > 0)
        fit.BitsPerPixel = video / (static_cast<double>(width) * height * frameRate);
    return fit;
}

bool TakesTwoPasses(const std::string& videoCodec)
{
    // The libraries' own MPEG-family encoders share one rate control that
    // reads and writes the statistics.
    for (const char* codec : {"libx264", "libvpx-vp9", "libxvid", "mpeg4", "mpeg1video", "mpeg2video", "msmpeg4",
                              "msmpeg4v2", "wmv1", "wmv2", "h263", "h263p", "flv"})
        if (videoCodec == codec) return true;
    return false;
}

std::string ContainerVideoEncoder(const std::string& format)
{
    const AVOutputFormat* muxer = av_guess_format(format.c_str(), nullptr, nullptr);
    const AVCodec* encoder = muxer ? avcodec_find_encoder(muxer->video_codec) : nullptr;
    return encoder ? encoder->name : "";
}

std::string WatchableFrameSize(int64_t videoBitRate, double frameRate, int sourceWidth, int sourceHeight)
{
    const bool wide = sourceHeight <= 0 || sourceWidth * 3 > sourceHeight * 4;
    static constexpr int kWide[][2] = {{1280, 720}, {854, 480}, {640, 360}, {426, 240}, {256, 144}};
    static constexpr int kFour[][2] = {{960, 720}, {640, 480}, {480, 360}, {320, 240}, {192, 144}};
    const double rate = frameRate > 0 ? frameRate : 25;
    for (const auto& size : wide ? kWide : kFour) {
        if (sourceWidth > 0 && size[0] >= sourceWidth) continue;  // no larger than the source
        if (static_cast<double>(videoBitRate) / (size[0] * size[1] * rate) >= kWatchableBitsPerPixel)
            return std::to_string(size[0]) + "x" + std::to_string(size[1]);
    }
    return {};
}

}  // namespace quorvia
