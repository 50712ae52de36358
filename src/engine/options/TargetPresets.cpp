/*
 * Turns a target name ("vcd", "svcd", "dvd", "dv", "dv50") and a video norm into a fixed set of
 * option values. The norm comes from an explicit name or, failing that, from DetectTargetNorm,
 * which tries the pending frame rate, then the input video rates, then a fallback name.
 * ApplyTarget settles the norm first and the target kind second, then writes container, codecs,
 * size, rate, bit rates and audio settings through the task's setters. The three MPEG targets read
 * parallel tables indexed by kind; the two DV targets return early with their own values.
 */
#include "engine/options/TargetPresets.h"

#include <cmath>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "media/Logger.h"
#include "engine/options/PresetMessages.h"

namespace quorvia {

const char* TargetNormFrameRate(TTargetNorm norm)
{
    switch (norm) {
    case tnNTSC: return "30000/1001";
    case tnFILM: return "24000/1001";
    default: return "25";
    }
}

TTargetNorm TargetNormFromName(std::string_view name)
{
    if (name == "pal") return tnPAL;
    if (name == "ntsc") return tnNTSC;
    if (name == "film") return tnFILM;
    return tnUndecided;
}

TTargetNorm TargetNormFromRate(AVRational rate)
{
    // A zero numerator makes the rate 0 and a zero denominator would divide by zero, so neither
    // can decide a norm.
    if (rate.num == 0 || rate.den == 0) return tnUndecided;
    // Example: 30000/1001 gives 29970.03, rounded to 29970, so NTSC; 24000/1001 gives 23976, also
    // NTSC (never FILM); 25/1 gives 25000, so PAL; 50/1 gives 50000, so undecided.
    const long long milli = std::llround(static_cast<double>(rate.num) * 1000.0 / rate.den);
    if (milli == 23976 || milli == 29970) return tnNTSC;
    if (milli == 25000) return tnPAL;
    return tnUndecided;
}

TTargetNorm DetectTargetNorm(AVRational frameRate, const std::vector<AVRational>& inputRates,
                             std::string_view fallbackNorm)
{
    // Only the denominator is checked here; a zero numerator is allowed and just leaves the norm
    // undecided.
    if (frameRate.den == 0) throw FFmpegException(msg::FrameRateInvalid);
    TTargetNorm norm = TargetNormFromRate(frameRate);
    // A stream with an unknown rate (a zero part) cannot decide; it is passed over.
    for (size_t i = 0; norm == tnUndecided && i < inputRates.size(); ++i)
        norm = TargetNormFromRate(inputRates[i]);
    if (norm != tnUndecided) return norm;
    // The fallback is read only when neither the pending rate nor any input rate decided; any
    // other text, including an empty one, yields PAL.
    if (fallbackNorm == "film") return tnFILM;
    if (fallbackNorm == "ntsc") return tnNTSC;
    return tnPAL;
}

namespace {

// The first three kinds are 0, 1 and 2 and index the tables in ApplyTarget, so their order must
// match those tables.
enum TTargetKind { tkVCD, tkSVCD, tkDVD, tkDV, tkDV50, tkUnknown };

TTargetKind TargetKindFromName(std::string_view name)
{
    if (name == "vcd") return tkVCD;
    if (name == "svcd") return tkSVCD;
    if (name == "dvd") return tkDVD;
    if (name == "dv") return tkDV;
    if (name == "dv50") return tkDV50;
    return tkUnknown;
}

// The installed codec options have no "scan_offset" flag any more; the MPEG-2
// encoder took it over as its own boolean option.
bool CodecFlagExists(const char* flag)
{
    // AV_OPT_SEARCH_FAKE_OBJ searches the generic codec class without allocating a context, and
    // the unit "flags" limits the search to the constants of the "flags" option.
    const AVClass* cls = avcodec_get_class();
    return av_opt_find(&cls, flag, "flags", 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

}  // namespace

void TCustomFFmpeg::ApplyTarget(const std::string& target, const std::string& norm,
                                const std::string& fallbackNorm)
{
    // An explicit norm name wins; any other text leads to detection, and the assumed norm is
    // logged only in that case.
    TTargetNorm tn = TargetNormFromName(norm);
    if (tn == tnUndecided) {
        tn = DetectTargetNorm(State.FrameRate, InputVideoFrameRates(), fallbackNorm);
        // The log names only PAL or NTSC, so a detected FILM norm is reported as NTSC.
        if (State.Verbose > 0)
            FFLogger().LogFmt(this, llVerbose, msg::AssumingNormForTarget,
                              tn == tnPAL ? msg::NormNamePAL : msg::NormNameNTSC);
    }
    const bool n = tn != tnPAL;  // NTSC and FILM share sizes and GOP length

    const TTargetKind kind = TargetKindFromName(target);
    // The name is checked after the norm, so when detection runs with a zero frame-rate
    // denominator, the frame-rate error is thrown before this one.
    if (kind == tkUnknown) throw FFmpegException(msg::UnknownTargetType);

    if (kind == tkDV || kind == tkDV50) {
        SetOption("f", "dv");
        SetOption("s", n ? "720x480" : "720x576");
        // dv50 is always 4:2:2; dv is 4:1:1 for NTSC and FILM, and 4:2:0 for PAL.
        SetOption("pix_fmt", kind == tkDV50 ? "yuv422p" : (n ? "yuv411p" : "yuv420p"));
        // FILM gets 24000/1001 here, while the size and pixel format follow the NTSC values.
        SetOption("r", TargetNormFrameRate(tn));
        SetAudioSampleRate(48000);
        SetAudioChannels(2);
        return;
    }

    // Each table holds VCD, SVCD and DVD in kind order. Example: svcd with PAL gives 480x576, b
    // 2040000, maxrate 2516000, minrate 0 and bufsize 1835008.
    static const char* const kVideoCodec[] = {"mpeg1video", "mpeg2video", "mpeg2video"};
    static const char* const kAudioCodec[] = {"mp2", "mp2", "ac3"};
    static const char* const kFormat[] = {"vcd", "svcd", "dvd"};
    static const char* const kSizeN[] = {"352x240", "480x480", "720x480"};
    static const char* const kSizePAL[] = {"352x288", "480x576", "720x576"};
    static const char* const kBitRate[] = {"1150000", "2040000", "6000000"};
    static const char* const kMaxRate[] = {"1150000", "2516000", "9000000"};
    static const char* const kMinRate[] = {"1150000", "0", "0"};
    static const char* const kBufSize[] = {"327680", "1835008", "1835008"};

    SetOption("vcodec", kVideoCodec[kind]);
    SetOption("acodec", kAudioCodec[kind]);
    SetOption("f", kFormat[kind]);
    SetOption("s", n ? kSizeN[kind] : kSizePAL[kind]);
    SetOption("r", TargetNormFrameRate(tn));
    // The GOP is 18 frames for NTSC and FILM, 15 for PAL.
    SetGenericOption("g", n ? "18" : "15");
    SetGenericOption("b", kBitRate[kind]);
    SetGenericOption("maxrate", kMaxRate[kind]);
    SetGenericOption("minrate", kMinRate[kind]);
    SetGenericOption("bufsize", kBufSize[kind]);

    switch (kind) {
    case tkVCD:
        SetGenericOption("ab", "224000");
        SetAudioSampleRate(44100);
        SetAudioChannels(2);
        SetGenericOption("packetsize", "2324");
        SetGenericOption("muxrate", "1411200");
        SetMuxPreload(0.44f);
        break;
    case tkSVCD:
        // If the installed codec class lacks the flag, a warning is logged and the encoder option
        // "scan_offset"=1 is set instead.
        if (CodecFlagExists("scan_offset")) {
            SetGenericOption("flags", "+scan_offset");
        } else {
            FFLogger().Log(this, llWarning, msg::ScanOffsetAsEncoderOption);
            SetGenericOption("scan_offset", "1");
        }
        SetGenericOption("ab", "224000");
        SetAudioSampleRate(44100);
        SetGenericOption("packetsize", "2324");
        // Unlike VCD, which always sets two channels, SVCD and DVD raise only a mono setting to
        // two and keep any other count.
        if (State.AudioChannels == 1) SetAudioChannels(2);
        break;
    default:  // tkDVD
        SetGenericOption("packetsize", "2048");
        SetGenericOption("muxrate", "10080000");
        SetGenericOption("ab", "448000");
        SetAudioSampleRate(48000);
        if (State.AudioChannels == 1) SetAudioChannels(2);
        break;
    }

    // Applies only when no aspect ratio has been set: DVD assumes 16:9, VCD and SVCD 4:3. The DV
    // kinds returned earlier and never reach this.
    if (State.FrameAspectRatio == 0) {
        const bool wide = kind == tkDVD;
        FFLogger().Log(this, llInfo, wide ? msg::AssumingAspect16x9 : msg::AssumingAspect4x3);
        SetOption("aspect", wide ? "16:9" : "4:3");
    }
}

}  // namespace quorvia
