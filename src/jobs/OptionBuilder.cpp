#include "jobs/OptionBuilder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "jobs/EditingEncoders.h"
#include "jobs/TargetSize.h"
#include "jobs/H264Rate.h"
#include "jobs/ModernEncoders.h"
#include "jobs/Mpeg4Level.h"
#include "jobs/NumberText.h"
#include "jobs/OptionBuilderMessages.h"
#include "media/TextFormat.h"
#include "jobs/ZoomGeometry.h"
#include "probe/AVProbe.h"
#include "profiles/ProfileVocabulary.h"

namespace quorvia {

namespace {

// Target presets of the engine (TOutputOptions::TargetType, NormType).
constexpr int kTargetVcd = 1, kTargetSvcd = 2, kTargetDvd = 3;
constexpr int kNormPal = 1, kNormNtsc = 2;

bool IsAsSource(const std::string& value) { return value == kAsSource; }

bool OneOf(const std::string& value, std::initializer_list<std::string_view> words)
{
    for (std::string_view w : words)
        if (value == w) return true;
    return false;
}

void AppendOptionLine(std::string& text, const std::string& line)
{
    if (!text.empty()) text += "\n";
    text += line;
}

// DVD, VCD and SVCD keywords choose the target preset and its norm.
void ApplyTarget(const std::string& format, const std::string& videoSize, TOutputOptions& O)
{
    struct Row {
        const char* Format;
        int Target, Norm;
        const char* WideSize;  // the size that makes a DVD 16:9; nullptr: always 4:3
    };
    static constexpr Row rows[] = {
        {"ntsc-dvd", kTargetDvd, kNormNtsc, "720x480"}, {"pal-dvd", kTargetDvd, kNormPal, "720x576"},
        {"ntsc-vcd", kTargetVcd, kNormNtsc, nullptr},   {"pal-vcd", kTargetVcd, kNormPal, nullptr},
        {"ntsc-svcd", kTargetSvcd, kNormNtsc, nullptr}, {"pal-svcd", kTargetSvcd, kNormPal, nullptr},
    };
    for (const Row& row : rows) {
        if (format != row.Format) continue;
        O.TargetType = row.Target;
        O.NormType = row.Norm;
        O.FrameAspectRatio = row.WideSize && videoSize == row.WideSize ? "16:9" : "4:3";
        return;
    }
}

// Audio values: "as source" or a value that does not convert sets nothing.
void ApplyChannels(const std::string& value, bool positiveOnly, TOutputOptions& O)
{
    if (IsAsSource(value)) return;
    const auto v = IntegerValue(value);
    if (v && (!positiveOnly || *v > 0)) O.AudioChannels = *v;
}

void ApplySampleRate(const std::string& value, TOutputOptions& O)
{
    if (IsAsSource(value)) return;
    const auto v = IntegerValue(value);
    if (v && *v > 0) O.AudioSampleRate = *v;
}

void ApplyAudioBitRate(const std::string& value, TOutputOptions& O)
{
    if (IsAsSource(value)) return;
    const auto v = NumberValue(value);
    if (!v) return;
    const long double bits = *v * 1000;
    // A rate beyond the record's range is left to the engine's default.
    if (bits > 0 && bits <= INT_MAX) O.AudioBitrate = static_cast<int>(bits);
}

void ApplyVolume(const std::string& value, TOutputOptions& O)
{
    if (value != "256") O.AudioVolume = StrToInt(value);
}

// No video encoder: the job converts the sound only and the input's video
// is not even read.
void BuildAudioOnly(const TJobProfile& p, TOutputOptions& O, TInputOptions& I)
{
    O.AudioCodec = p.AudioEncoder.value_or("libfaac");
    ApplyChannels(p.Channel, true, O);
    ApplySampleRate(p.SampleRate, O);
    ApplyAudioBitRate(p.AudioBitRate, O);
    ApplyVolume(p.Volume, O);
    ApplyModernAudioCodec(O);
    I.ExtOptions = "vn=1";
    O.DisableVideo = true;
    O.DisableSubtitle = true;
}

// Codec names the engine takes as they are; H.264 with the x264 option set
// of its device.
void ApplyVideoCodec(const std::string& v, const std::string& format, TOutputOptions& O)
{
    if (OneOf(v, {"mpeg4", "libxvid", "mpeg1video", "msmpeg4", "msmpeg4v1", "msmpeg4v2", "huffyuv", "dvvideo",
                  "rawvideo", "h263p", "h263", "rv10", "rv20", "ljpeg", "mjpeg", "svq1", "zlib", "wmv1", "wmv2"})) {
        O.VideoCodec = v;
    } else if (v == "mpeg2video") {
        O.VideoCodec = v;
        O.TargetType = kTargetDvd;
    } else if (v == "libx264") {
        O.VideoCodec = v;
        if (format == "psp") O.VideoPreset = "libx264-psp";
        else if (format == "ipod") O.VideoPreset = "libx264-ipod";
        else if (format == "ps3") O.VideoPreset = "libx264-ps3";
        else O.VideoPreset = "libx264-mp4";
    } else if (!ApplyEditingVideoCodec(v, O)) {
        ApplyModernVideoCodec(v, format, O);
    }
    // Container words ("mov", "3gp", "flv", ...) leave the codec to the container.
}

// A bit rate that is no number of kbit/s takes the source's.
void ApplyVideoBitRate(const std::string& value, const TSourceVideo& source, TOutputOptions& O)
{
    const auto v = IsAsSource(value) ? std::nullopt : IntegerValue(value);
    if (!v) {
        O.VideoBitrate = static_cast<int>(std::clamp<int64_t>(source.BitRate, -1, INT_MAX));
        return;
    }
    const int64_t bits = int64_t(*v) * 1000;
    if (bits > 0 && bits <= INT_MAX) O.VideoBitrate = static_cast<int>(bits);
}

// MP4-family outputs put their index before the media data, so that they
// start playing while they download and devices that read them front to
// back accept them (the muxer rewrites the file once after the trailer).
void ApplyFastStart(const std::string& format, TOutputOptions& O)
{
    if (OneOf(format, {"mp4", "ipod", "psp", "ps3", "mov", "3gp", "3g2"}))
        AppendOptionLine(O.ExtOptions, "movflags=+faststart");
}

// Keywords that name a muxer; any other leaves it to the output's extension.
void ApplyContainer(const std::string& formatAsRead, const std::string& format, TOutputOptions& O)
{
    if (OneOf(format, {"ipod", "3gp", "3g2", "avi", "psp", "mov", "vcd", "flv", "mpegts", "vob"}))
        O.FileFormat = formatAsRead;
}

// The sizes the h263 encoder of the profiles takes as they are.
constexpr std::string_view kH263Sizes = "704x576,352x288,176x144,160x120,128x96";

// The destination size dw x dh.
void DestinationSize(const std::string& z, const TSourceVideo& source, const TOutputOptions& O, IJobPrompts& prompts,
                     int& dw, int& dh)
{
    if (!IsAsSource(z)) {
        const size_t x = z.find('x');
        if (x != std::string::npos && x > 0 && x + 1 < z.size()) {
            dw = IntegerValue(z.substr(0, x)).value_or(source.Width);
            dh = IntegerValue(z.substr(x + 1)).value_or(source.Height);
            if (LowerCase(O.VideoCodec) == "h263" && kH263Sizes.find(z) == std::string_view::npos) {
                if (dw > 352) {
                    dw = 704;
                    dh = 576;
                } else if (dw > 176) {
                    dw = 352;
                    dh = 288;
                }
            }
            return;
        }
        if (prompts.Question(msg::FrameSizeCaption, msg::FrameSizeQuestion)) {
            dw = 320;
            dh = 240;
            return;
        }
        // No: the source's size, as for "as source".
    }
    dw = source.Width;
    dh = source.Height;
}

// The installed DV encoder finds its profile by frame size and pixel format,
// and keeps a 4:2:0 source in 4:2:0, for which NTSC has no profile: a DV
// output asks for the DV25 pixel format of its norm, as the "dv" target does.
void ApplyDvPixelFormat(int dw, int dh, TOutputOptions& O)
{
    if (O.VideoCodec != "dvvideo" || dw != 720) return;
    const char* format = dh == 480 ? "yuv411p" : (dh == 576 ? "yuv420p" : nullptr);
    if (!format) return;
    AppendOptionLine(O.ExtOptions, std::string("pix_fmt=") + format);
}

// The H.264 extras of the profile (see H264Rate.h). CAVLC is what devices
// that decode Constrained Baseline only ask for: no B-frames, no 8x8
// transform, no weighted prediction either.
void ApplyH264Limits(const TJobProfile& p, const TSourceVideo& source, int width, int height, TOutputOptions& O)
{
    if (O.VideoCodec != "libx264" || O.VideoPreset.empty()) return;
    TH264Job job;
    job.Preset = O.VideoPreset;
    job.BitRate = O.VideoBitrate;
    job.Width = width;
    job.Height = height;
    const auto rate = IsAsSource(p.FrameRate) ? std::nullopt : NumberValue(p.FrameRate);
    job.FrameRate = rate && *rate > 0 ? static_cast<double>(*rate) : source.FrameRate;
    job.ProfileMaxRate = p.MaxBitrate;
    job.ProfileBufferSize = p.BufferSize;
    job.ProfileLevel = p.Level;
    const TH264Limits limits = H264LimitsFor(job);
    if (limits.MaxRate > 0 && limits.MaxRate <= INT_MAX) O.VideoMaxRate = static_cast<int>(limits.MaxRate);
    if (limits.BufferSize > 0 && limits.BufferSize <= INT_MAX) O.VideoBufferSize = static_cast<int>(limits.BufferSize);
    if (limits.Level > 0) AppendOptionLine(O.ExtOptions, "level=" + std::to_string(limits.Level));
    if (p.Gop > 0) AppendOptionLine(O.ExtOptions, "g=" + std::to_string(p.Gop));
    if (p.Coder == 0) AppendOptionLine(O.ExtOptions, "coder=0\nbf=0\n8x8dct=0\nweightp=0");
    else if (p.Coder > 0) AppendOptionLine(O.ExtOptions, "coder=1");
}

// MPEG-4 Part 2 and H.263: the level that allows the picture and rate, and
// the four-character code the profile's devices look for ("XVID" for the
// Xvid encoder, whose own is lower case, or the profile's "VideoTag").
void ApplyMpeg4Signalling(const TJobProfile& p, const TSourceVideo& source, int width, int height, TOutputOptions& O)
{
    const auto rate = IsAsSource(p.FrameRate) ? std::nullopt : NumberValue(p.FrameRate);
    const double frameRate = rate && *rate > 0 ? static_cast<double>(*rate) : source.FrameRate;
    if (O.VideoCodec == "h263") {
        const int level = H263LevelFor(width, height, frameRate, std::max(O.VideoBitrate, O.VideoMaxRate));
        AppendOptionLine(O.ExtOptions, "level=" + std::to_string(level));
        return;
    }
    if (O.VideoCodec != "mpeg4" && O.VideoCodec != "libxvid") return;
    const TMpeg4Level level = Mpeg4LevelFor(width, height, frameRate, std::max(O.VideoBitrate, O.VideoMaxRate));
    // The engine writes the Xvid encoder's level byte itself.
    if (level.Profile != 0) AppendOptionLine(O.ExtOptions, "profile=" + std::to_string(level.Profile));
    AppendOptionLine(O.ExtOptions, "level=" + std::to_string(level.Level));
    if (LowerCase(p.Format) != "avi") return;  // MP4 and MOV know only their own code
    if (!p.VideoTag.empty()) O.VideoTag = p.VideoTag;
    else if (O.VideoCodec == "libxvid") O.VideoTag = "XVID";
}

// Size, crop, zoom and filters of a source with video.
void ApplyPicture(const TlvFilesRecord& job, const TJobProfile& p, const TSourceVideo& source, TOutputOptions& O,
                  IJobPrompts& prompts)
{
    TZoomGeometry g;
    g.SourceWidth = source.Width;
    g.SourceHeight = source.Height;
    DestinationSize(p.VideoSize, source, O, prompts, g.DestWidth, g.DestHeight);
    g.CropTop = job.CropTop;
    g.CropLeft = job.CropLeft;
    g.CropBottom = job.CropBottom;
    g.CropRight = job.CropRight;

    ApplyDvPixelFormat(g.DestWidth, g.DestHeight, O);

    O.CropTop = O.CropBottom = O.CropLeft = O.CropRight = 0;

    const TZoomResult z = ZoomFor(job.ZoomMode, g);
    if (z.FrameSize) O.FrameSize = *z.FrameSize;
    if (z.FrameAspectRatio) O.FrameAspectRatio = *z.FrameAspectRatio;
    if (z.CropTop) O.CropTop = *z.CropTop;
    if (z.CropBottom) O.CropBottom = *z.CropBottom;
    if (z.CropLeft) O.CropLeft = *z.CropLeft;
    if (z.CropRight) O.CropRight = *z.CropRight;
    O.VideoFilters = z.Filters;
    ApplyH264Limits(p, source, g.DestWidth, g.DestHeight, O);
    ApplyMpeg4Signalling(p, source, g.DestWidth, g.DestHeight, O);
}

// The sound of a video job.
// The PSP's container holds exactly one picture and one sound track: a
// source without sound gets a silent one, made by the libraries' generator
// (resampled to the profile's rate and channels like any sound) as long as
// the source. Cutting it where the pictures end ("shortest") is only the
// fallback for a source of unknown length: that cut comes when the last
// picture is read, and an encoder's look-ahead then still holds seconds of
// pictures the sound would miss.
std::optional<TInputOptions> SilentTrackFor(const std::string& format, const TSourceVideo& source,
                                            TOutputOptions& O)
{
    if (format != "psp" || !source.HasVideo || source.HasAudio || O.DisableAudio) return std::nullopt;
    TInputOptions silence;
    InitInputOptions(silence);
    silence.FileName = msg::SilentTrackSource;
    silence.FileFormat = msg::SilentTrackFormat;
    if (source.Duration > 0)
        silence.FileName += StrFormat(msg::SilentTrackLength, std::llround(source.Duration * 1000));
    else
        AppendOptionLine(O.ExtOptions, "shortest=1");
    return silence;
}

void ApplyVideoJobAudio(const TJobProfile& p, TOutputOptions& O)
{
    std::string codec = p.AudioEncoder.value_or("");
    if (codec == "libamr_nb") codec = "libopencore_amrnb";
    O.AudioCodec = codec;
    if (TrimBlanks(codec).empty()) O.DisableAudio = true;
    ApplyChannels(p.Channel, false, O);
    ApplyVolume(p.Volume, O);
    ApplySampleRate(p.SampleRate, O);
    ApplyAudioBitRate(p.AudioBitRate, O);
    ApplyModernAudioCodec(O);
}

// The video rate that fits the profile's target size over the job's length.
void ApplySizeTarget(const TlvFilesRecord& job, const TJobProfile& p, const TSourceVideo& source,
                     const std::string& format, TOutputOptions& O, TJobBuildInfo* built)
{
    const double seconds = job.TrimDuration > 0 ? job.TrimDuration / 1e6 : source.Duration - job.TrimStart / 1e6;
    int64_t audio = 0;
    if (source.HasAudio && !TrimBlanks(p.AudioEncoder.value_or("")).empty()) {
        const auto kbits = IsAsSource(p.AudioBitRate) ? std::nullopt : NumberValue(p.AudioBitRate);
        // "as source" is not known here; a usual stereo rate stands in.
        audio = kbits && *kbits > 0 ? static_cast<int64_t>(*kbits * 1000) : 128000;
    }
    int width = source.Width, height = source.Height;
    if (const size_t x = p.VideoSize.find('x'); !IsAsSource(p.VideoSize) && x != std::string::npos) {
        width = IntegerValue(p.VideoSize.substr(0, x)).value_or(width);
        height = IntegerValue(p.VideoSize.substr(x + 1)).value_or(height);
    }
    const auto rate = IsAsSource(p.FrameRate) ? std::nullopt : NumberValue(p.FrameRate);
    const double frameRate = rate && *rate > 0 ? static_cast<double>(*rate) : source.FrameRate;
    const std::string codec = O.VideoCodec.empty() ? ContainerVideoEncoder(format) : O.VideoCodec;
    const auto fit = FitToSize(p.TargetSizeMB, seconds, audio, format, codec, width, height, frameRate);
    if (!fit) return;  // unknown length or no room: the profile's rate stays
    O.VideoBitrate = static_cast<int>(std::min<int64_t>(fit->VideoBitRate, INT_MAX));
    if (!built) return;
    built->TwoPass = TakesTwoPasses(codec);
    built->BitsPerPixel = fit->BitsPerPixel;
    if (fit->BitsPerPixel > 0 && fit->BitsPerPixel < kWatchableBitsPerPixel)
        built->WatchableSize = WatchableFrameSize(fit->VideoBitRate, frameRate, width, height);
}

}  // namespace

std::optional<TInputOptions> BuildJobOptions(const TlvFilesRecord& job, const TJobProfile& profile,
                                             const TSourceVideo& source, TOutputOptions& O, TInputOptions& I,
                                             IJobPrompts& prompts, TJobBuildInfo* built)
{
    const std::string format = LowerCase(profile.Format);
    if (built) *built = TJobBuildInfo();
    ApplyTarget(format, profile.VideoSize, O);
    ApplyFastStart(format, O);
    if (TrimBlanks(profile.VideoEncoder).empty()) {
        BuildAudioOnly(profile, O, I);
        return std::nullopt;
    }
    if (IsStreamCopy(profile.VideoEncoder)) {
        // No picture or sound is touched: size, rates, crop, zoom, volume
        // and effects have nothing to work on.
        const TCopyPlan plan = PlanStreamCopy(format, source.Streams);
        ApplyContainer(profile.Format, format, O);
        ApplyCopyPlan(plan, format, source.BitRate, O);
        if (built) built->StreamNote = CopyPlanNote(plan);
        return std::nullopt;
    }
    // The rate before the codec: the editing encoders clear it.
    if (source.HasVideo) ApplyVideoBitRate(profile.VideoBitRate, source, O);
    ApplyVideoCodec(profile.VideoEncoder, format, O);
    if (!source.HasVideo) {
        O.DisableVideo = true;
    } else {
        if (!IsAsSource(profile.FrameRate)) {
            const auto rate = NumberValue(profile.FrameRate);
            if (rate && *rate > 0) O.FrameRate = profile.FrameRate;
        }
        ApplyContainer(profile.Format, format, O);
        if (profile.TargetSizeMB > 0 && !IsEditingVideoEncoder(profile.VideoEncoder))
            ApplySizeTarget(job, profile, source, format, O, built);
        ApplyPicture(job, profile, source, O, prompts);
    }
    ApplyVideoJobAudio(profile, O);
    return SilentTrackFor(format, source, O);
}

std::optional<TInputOptions> BuildJobOptions(const TlvFilesRecord& job, int profileCode, TOutputOptions& O, TCustomAVProbe* probe,
                     TInputOptions& I, const TIniFile& programIni, const TIniFile& formatIni, IJobPrompts& prompts,
                     TJobBuildInfo* built)
{
    const TJobProfile profile = ReadJobProfile(programIni, formatIni, profileCode);
    const TSourceVideo source = probe ? SourceVideoOf(*probe) : TSourceVideo{};
    return BuildJobOptions(job, profile, source, O, I, prompts, built);
}

}  // namespace quorvia
