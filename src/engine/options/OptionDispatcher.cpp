// The option dispatcher: one chain of exact, case-sensitive names in three
// tables (general and time, video, audio/subtitle/remaining); the first match
// wins and anything unmatched goes to the generic setter.
#include <cmath>
#include <ctime>
#include <iterator>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/avutil.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include "app/Paths.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "media/Logger.h"
#include "engine/options/OptionMessages.h"
#include "engine/options/OptionValues.h"
#include "media/TextFormat.h"

namespace quorvia {

namespace {

using THandler = void (*)(TCustomFFmpeg& self, TOptionState& s, const std::string& name,
                          const std::string& value);

struct TOptionEntry {
    const char* Name;
    THandler Handler;
};

// Scans the table in order and compares names exactly and case-sensitively, so the first entry
// with a given name wins and later duplicates are never reached. It returns true as soon as a
// handler has run, even if that handler stored nothing. Exceptions from the handler pass straight
// through to the caller. Unlike SetVideoOption, it does not check for a null handler, so tables
// given to it must not hold one.
template <size_t N>
bool Dispatch(const TOptionEntry (&table)[N], TCustomFFmpeg& self, TOptionState& s,
              const std::string& name, const std::string& value)
{
    for (const TOptionEntry& entry : table) {
        if (name == entry.Name) {
            entry.Handler(self, s, name, value);
            return true;
        }
    }
    return false;
}

// Claims the name so it does not fall through to the generic setter, and only logs it at info
// level. The value is ignored.
void DoNothing(TCustomFFmpeg& self, TOptionState&, const std::string& name, const std::string&)
{
    FFLogger().Log(&self, llInfo, msg::DoNothingOption + name);
}

// An empty value leaves the pending format unchanged. Any value other than "pgmyuv" is stored as
// given and is not checked here. "pgmyuv" becomes "image2" and also raises PgmYuvFormat, so later
// code can tell the two requests apart.
void SetFormat(TCustomFFmpeg& self, TOptionState& s, const std::string&, const std::string& value)
{
    if (value.empty()) return;
    if (value == "pgmyuv") {
        s.PendingFormat = "image2";
        s.PgmYuvFormat = true;
        FFLogger().Log(&self, llInfo, msg::PgmYuvDeprecated);
        return;
    }
    s.PendingFormat = value;
}

// The count is checked before parsing, so once the table is full even a malformed value reports
// the too-many error. Parse errors come from ParseStreamMap.
void AddStreamMap(TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& value)
{
    if (s.StreamMaps.size() >= static_cast<size_t>(MaxStreamMaps))
        throw FFmpegException(StrFormat(msg::TooManyStreamMaps, MaxStreamMaps));
    s.StreamMaps.push_back(ParseStreamMap(value));
}

void AddMetaDataMap(TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& value)
{
    if (s.MetaDataMaps.size() >= static_cast<size_t>(MaxMetaDataMaps))
        throw FFmpegException(StrFormat(msg::TooManyMetaDataMaps, MaxMetaDataMaps));
    s.MetaDataMaps.push_back(ParseMetaDataMap(value));
}

// The stream index is checked against the upper bound first and then for a negative value. The
// file slot is the number of inputs opened so far. For example, with two inputs already opened,
// file is 2 and the scale lands on the third input. This means -itsscale has to come before the -i
// it is meant for.
void SetInputTsScale(TCustomFFmpeg& self, TOptionState& s, const std::string& name,
                     const std::string& value)
{
    const TStreamScale scale = ParseStreamScale(value);
    if (scale.Stream >= MaxStreamsPerFile)
        throw FFmpegException(StrFormat(msg::StreamIndexOverMax, MaxStreamsPerFile));
    if (scale.Stream < 0)
        throw FFmpegException(StrFormat(msg::StreamIndexNegative, static_cast<int>(scale.Stream), name.c_str()));
    // The scale belongs to the input file that is opened next.
    const int file = self.InputFileCount();
    if (file >= MaxFiles) throw FFmpegException(StrFormat(msg::TooManyInputsForScale, MaxFiles));
    s.InputTsScale[file][scale.Stream] = scale.Scale;
}

// Splits at the first '=' only and does not trim. For example, "title=a=b" gives key "title" and
// value "a=b", and "=x" gives an empty key. Repeated keys are all appended, in order.
void AddMetadata(TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& value)
{
    const size_t eq = value.find('=');
    if (eq == std::string::npos) throw FFmpegException(msg::MissingEquals);
    s.Metadata.emplace_back(value.substr(0, eq), value.substr(eq + 1));
}

// Tries the prefixes "pal-", "ntsc-" and "film-" in that order. For example, "pal-dvd" calls
// ApplyTarget("dvd", "pal", "ntsc"), and the remainder is not trimmed. A value without any of
// these prefixes is trimmed as a whole and passed with norm "auto".
void SetTarget(TCustomFFmpeg& self, TOptionState&, const std::string&, const std::string& value)
{
    for (const char* norm : {"pal", "ntsc", "film"}) {
        const std::string prefix = std::string(norm) + "-";
        if (value.compare(0, prefix.size(), prefix) == 0) {
            self.ApplyTarget(value.substr(prefix.size()), norm, "ntsc");
            return;
        }
    }
    self.ApplyTarget(TrimText(value), "auto", "ntsc");
}

// "ab" starts with 'a' and so checks the audio template; "b" and "vb" check the video template. It
// reads "b" back from the template after the generic setter has stored it. A stored value of 128
// gives the warning, while 128000 does not. If the template is missing or the read fails, no
// warning is logged.
void CheckBitrate(TCustomFFmpeg& self, TOptionState& s, const std::string& name)
{
    AVCodecContext* ctx = s.Templates.Codec[name[0] == 'a' ? gtAudio : gtVideo].get();
    int64_t bitrate = 0;
    if (ctx && av_opt_get_int(ctx, "b", 0, &bitrate) >= 0 && bitrate < 1000)
        FFLogger().Log(&self, llWarning, msg::BitrateTooLow);
}

// Passes the original name on, so "vb" and "ab" rely on the generic setter's "a"/"v" prefix rule
// to reach "b" on the right template. The check runs only when the generic setter reports success.
void SetBitrate(TCustomFFmpeg& self, TOptionState& s, const std::string& name, const std::string& value)
{
    if (self.SetGenericOption(name, value)) CheckBitrate(self, s, name);
}

// The loop starts at -1, the NONE value of both enums. For that value the library string functions
// write a header line, so the header is logged first and then one line per format. Each line is
// cut to the 128-byte buffer and trimmed before it is logged.
void ListFormats(TCustomFFmpeg& self, bool pixel)
{
    char line[128];
    const int count = pixel ? static_cast<int>(AV_PIX_FMT_NB) : static_cast<int>(AV_SAMPLE_FMT_NB);
    for (int i = -1; i < count; ++i) {
        if (pixel) av_get_pix_fmt_string(line, sizeof line, static_cast<AVPixelFormat>(i));
        else av_get_sample_fmt_string(line, sizeof line, static_cast<AVSampleFormat>(i));
        FFLogger().Log(&self, llInfo, TrimText(line));
    }
}

// A band of zero or below is ignored silently. Each band must be strictly smaller than what
// remains of that side, and the side then shrinks by the band. For example, with "-s 640x480",
// croptop 100 leaves a height of 380, after which cropbottom 400 throws. The deprecation warning
// is logged only once the range check has passed. A later "s" overwrites FrameWidth and
// FrameHeight, which drops earlier reductions.
void SetCrop(TCustomFFmpeg& self, TOptionState& s, const std::string& name, const std::string& value)
{
    const int band = OptionInt(value);
    if (band <= 0) return;
    const bool vertical = name == "croptop" || name == "cropbottom";
    int& frameSide = vertical ? s.FrameHeight : s.FrameWidth;
    if (band >= frameSide)
        throw FFmpegException(vertical ? msg::VerticalCropRange : msg::HorizontalCropRange);
    FFLogger().Log(&self, llWarning, msg::CropDeprecated);
    if (name == "croptop") s.CropTopBand = band;
    else if (name == "cropbottom") s.CropBottomBand = band;
    else if (name == "cropleft") s.CropLeftBand = band;
    else s.CropRightBand = band;
    frameSide -= band;
}

// An empty value changes nothing. Any other value first clears the codec name. "copy" then raises
// streamCopy and leaves the name empty, while any other value becomes the name and streamCopy is
// left as it was.
void SelectCodec(std::optional<std::string>& codecName, bool& streamCopy, const std::string& value)
{
    if (value.empty()) return;
    codecName.reset();
    if (value == "copy") streamCopy = true;
    else codecName = value;
}

// An empty value keeps the current tag. If ParseFourCC yields nothing, the caller's per-kind
// message is thrown and the tag stays unchanged.
void SetTag(uint32_t& tag, const char* lengthMessage, const std::string& value)
{
    if (value.empty()) return;
    const std::optional<uint32_t> code = ParseFourCC(value);
    if (!code) throw FFmpegException(lengthMessage);
    tag = *code;
}

// Allows indexes from 0 to MaxStreamIds - 1. Setting the same index again overwrites the earlier
// value. Syntax errors come from ParseStreamId.
void SetStreamId(TCustomFFmpeg&, TOptionState& s, const std::string& name, const std::string& value)
{
    const TStreamId id = ParseStreamId(name, value);
    if (id.Index < 0 || id.Index >= MaxStreamIds)
        throw FFmpegException(StrFormat(msg::StreamIdIndexRange, id.Index, name.c_str(), MaxStreamIds - 1));
    s.StreamIdMap[id.Index] = id.Value;
}

// If ParseBitstreamFilter yields nothing, the option is ignored without error. The name is trimmed
// before the library lookup, and an unknown filter throws with the trimmed value. The chain is
// picked by the first letter of the option: 'v' for video, 'a' for audio, and anything else
// ("sbsf") for subtitle. Filters are appended, so the chain keeps the order in which the options
// came.
void AddBitstreamFilter(TCustomFFmpeg&, TOptionState& s, const std::string& name, const std::string& value)
{
    std::optional<TBitstreamFilterSpec> wanted = ParseBitstreamFilter(value);
    if (!wanted) return;
    wanted->Name = TrimText(wanted->Name);
    if (!av_bsf_get_by_name(wanted->Name.c_str()))
        throw FFmpegException(StrFormat(msg::UnknownBitstreamFilter, TrimText(value).c_str()));
    auto& chain = name[0] == 'v'   ? s.VideoBitstreamFilters
                  : name[0] == 'a' ? s.AudioBitstreamFilters
                                   : s.SubtitleBitstreamFilters;
    chain.push_back(std::move(*wanted));
}

// Uses the local time as HHMMSS. For example, at 14:05:09 the result is
// "<folder>vstats_140509.log". The folder is concatenated directly, so the name is only well
// formed if ExecutableFolder ends with a separator. Two calls within the same second return the
// same name.
std::string VStatsFileName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H%M%S", &local);
    return StrFormat("%svstats_%s.log", ExecutableFolder().c_str(), stamp);
}

}  // namespace

// Tries the general table, then the video table, then the audio/subtitle table. A name found in an
// earlier table shadows any later one, and a name found in any table never reaches the generic
// setter. The generic setter's result is discarded here, so an unknown or rejected generic option
// does not stop the caller. Exceptions from handlers propagate.
void TCustomFFmpeg::SetOption(const std::string& name, const std::string& value)
{
    if (SetGeneralOption(name, value) || SetVideoOption(name, value) || SetAudioSubtitleOption(name, value))
        return;
    SetGenericOption(name, value);
}

// The static table is built once, on the first call.
bool TCustomFFmpeg::SetGeneralOption(const std::string& name, const std::string& value)
{
    static const TOptionEntry kGeneral[] = {
        {"L", DoNothing}, {"h", DoNothing}, {"version", DoNothing}, {"formats", DoNothing},
        {"codecs", DoNothing}, {"bsfs", DoNothing}, {"protocols", DoNothing}, {"filters", DoNothing},
        {"loglevel", [](TCustomFFmpeg&, TOptionState&, const std::string&, const std::string& v) {
             // Takes effect immediately through ApplyLogLevelOption and is not kept in the option
             // state.
             ApplyLogLevelOption(v);
         }},
        {"f", SetFormat},
        {"i", DoNothing}, {"y", DoNothing},
        {"map", AddStreamMap},
        {"map_meta_data", AddMetaDataMap},
        {"t", [](TCustomFFmpeg&, TOptionState& s, const std::string& n, const std::string& v) {
             // Both fields get the same parsed duration.
             s.RecordingTime = OptionDuration(n, v);
             s.TotalDuration = s.RecordingTime;
         }},
        {"fs", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.FileSizeLimit = OptionInt64(v);
         }},
        {"ss", [](TCustomFFmpeg&, TOptionState& s, const std::string& n, const std::string& v) {
             s.StartTime = OptionDuration(n, v);
         }},
        {"itsoffset", [](TCustomFFmpeg&, TOptionState& s, const std::string& n, const std::string& v) {
             s.InputTsOffset = OptionDuration(n, v);
         }},
        {"itsscale", SetInputTsScale},
        {"timestamp", [](TCustomFFmpeg&, TOptionState& s, const std::string& n, const std::string& v) {
             // Divides by 1,000,000 and rounds to the nearest integer, with halves going away from
             // zero. For example, 2,500,000 becomes 3 and 2,499,999 becomes 2.
             s.RecordTimestamp = std::llround(static_cast<double>(OptionDate(n, v)) / 1000000.0);
         }},
        {"metadata", AddMetadata},
        {"dframes", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             // Fills the data slot of the per-media frame limits; "vframes" and "aframes" fill the
             // video and audio slots.
             s.MaxFrames[miData] = OptionInt(v);
         }},
        {"benchmark", DoNothing},
        {"timelimit", [](TCustomFFmpeg& self, TOptionState&, const std::string&, const std::string&) {
             // Only warns; the value is ignored and nothing is stored.
             FFLogger().Log(&self, llWarning, msg::TimeLimitNotImplemented);
         }},
        {"dump", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.DumpPackets = OptionBool(v);
         }},
        {"hex", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.HexDump = OptionBool(v);
         }},
        {"re", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.RateEmulation = OptionBool(v);
         }},
        {"loop_input", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.LoopInput = OptionBool(v);
         }},
        {"loop_output", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.LoopOutput = OptionInt(v);
         }},
        {"v", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.Verbose = OptionInt(v);
         }},
        {"target", SetTarget},
        {"threads", [](TCustomFFmpeg&, TOptionState&, const std::string& n, const std::string&) {
             // Always throws with the option name, whatever the value.
             throw FFmpegException(msg::TodoOption + n);
         }},
        {"vsync", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VideoSyncMethod = OptionInt(v);
         }},
        {"async", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.AudioSyncMethod = OptionInt(v);
         }},
        {"adrift_threshold", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.AudioDriftThreshold = static_cast<float>(OptionFloat(v));
         }},
        {"vglobal", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VideoGlobalHeader = OptionInt(v);
         }},
        {"copyts", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string&) {
             // Sets the flag regardless of the value, and no option here clears it again; "xerror"
             // works the same way.
             s.CopyTimestamps = true;
         }},
        {"shortest", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.Shortest = OptionBool(v);
         }},
        {"dts_delta_threshold", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.DtsDeltaThreshold = static_cast<float>(OptionFloat(v));
         }},
        {"programid", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.ProgramID = OptionInt(v);
         }},
        {"xerror", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string&) {
             s.ExitOnError = true;
         }},
        {"copyinkf", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.CopyInitialNonKeyframes = OptionInt(v);
         }},
    };
    // Returns false when the name is not in kGeneral, so SetOption moves on to the video table.
    return Dispatch(kGeneral, *this, State, name, value);
}

bool TCustomFFmpeg::SetVideoOption(const std::string& name, const std::string& value)
{
    // "b" sits here and not among the general options, so a bare "b" always goes through
    // SetBitrate's video-template check. The pad entries have null handlers on purpose, and the
    // loop below turns them into an error.
    static const TOptionEntry kVideo[] = {
        {"b", SetBitrate}, {"vb", SetBitrate},
        {"vframes", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.MaxFrames[miVideo] = OptionInt(v);
         }},
        {"r", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             // An empty value keeps the previous rate. The library parser accepts a number, a
             // ratio such as "30000/1001", or a named rate, and the rate is stored only when
             // parsing succeeds.
             if (v.empty()) return;
             AVRational rate{0, 0};
             if (av_parse_video_rate(&rate, v.c_str()) < 0) throw FFmpegException(msg::IncorrectFrameRate);
             s.FrameRate = rate;
         }},
        {"s", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             if (v.empty()) return;
             int w = 0, h = 0;
             // The library parser accepts "WxH" or a named size. Width and height are both
             // replaced, which drops any crop reductions applied before.
             if (av_parse_video_size(&w, &h, v.c_str()) < 0) throw FFmpegException(msg::IncorrectFrameSize);
             s.FrameWidth = w;
             s.FrameHeight = h;
         }},
        {"aspect", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             if (v.empty()) return;
             const double aspect = ParseAspect(v);
             // A parsed aspect of zero is treated as a bad specification.
             if (aspect == 0) throw FFmpegException(msg::IncorrectAspect);
             s.FrameAspectRatio = static_cast<float>(aspect);
         }},
        {"pix_fmt", [](TCustomFFmpeg& self, TOptionState& s, const std::string&, const std::string& v) {
             // "list" logs the pixel formats and returns without changing FramePixFmt. Any name
             // the library does not know throws.
             if (v == "list") return ListFormats(self, true);
             const AVPixelFormat fmt = av_get_pix_fmt(v.c_str());
             if (fmt == AV_PIX_FMT_NONE) throw FFmpegException(StrFormat(msg::UnknownPixelFormat, v.c_str()));
             s.FramePixFmt = fmt;
         }},
        {"croptop", SetCrop}, {"cropbottom", SetCrop}, {"cropleft", SetCrop}, {"cropright", SetCrop},
        {"padtop", nullptr}, {"padbottom", nullptr}, {"padleft", nullptr}, {"padright", nullptr},
        {"padcolor", nullptr},
        {"intra", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.IntraOnly = OptionBool(v);
         }},
        {"vn", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VideoDisable = OptionBool(v);
         }},
        {"vdt", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VideoDiscard = OptionInt(v);
         }},
        {"qscale", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             const double q = OptionFloat(v);
             // The accepted range is above 0 and up to 255. For example, 0 is rejected and 255 is
             // accepted.
             if (q <= 0 || q > 255) throw FFmpegException(msg::QScaleRange);
             s.VideoQScale = static_cast<float>(q);
         }},
        {"rc_override", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VideoRcOverride = v;
         }},
        {"vcodec", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             SelectCodec(s.VideoCodecName, s.VideoStreamCopy, v);
         }},
        {"me_threshold", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.MeThreshold = OptionInt(v);
         }},
        {"sameq", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.SameQuality = OptionBool(v);
         }},
        {"pass", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             const int pass = OptionInt(v);
             // Only 1 or 2 is accepted; anything else, including 0, throws.
             if (pass != 1 && pass != 2) throw FFmpegException(msg::PassNumberRange);
             s.PassNumber = pass;
         }},
        {"passlogfile", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.PassLogFile = v;
         }},
        {"deinterlace", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.Deinterlace = OptionBool(v);
         }},
        {"psnr", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.PSNR = OptionBool(v);
         }},
        {"vstats", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string&) {
             // Ignores the value and builds a time-stamped name in the executable folder.
             s.VStatsFile = VStatsFileName();
         }},
        {"vstats_file", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VStatsFile = v;
         }},
        {"vhook", [](TCustomFFmpeg& self, TOptionState& s, const std::string&, const std::string& v) {
             // The flag is raised only after the registry has accepted the hook. On failure the
             // message carries the value.
             if (!self.VideoHookRegistry().Add(v)) throw FFmpegException(msg::VideoHookFailed + v);
             s.VideoHooksUsed = true;
         }},
        {"vfilters", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             // An empty value keeps the earlier filter string. "vf" below does the same, and
             // whichever comes last wins.
             if (!v.empty()) s.VideoFilters = v;
         }},
        {"vf", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             if (!v.empty()) s.VideoFilters = v;
         }},
        {"intra_matrix", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.IntraMatrix = ParseQuantMatrix(v);
         }},
        {"inter_matrix", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.InterMatrix = ParseQuantMatrix(v);
         }},
        {"top", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.TopFieldFirst = OptionInt(v);
         }},
        {"dc", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.IntraDcPrecision = OptionInt(v);
         }},
        {"vtag", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             SetTag(s.VideoCodecTag, msg::VideoTagLength, v);
         }},
        {"newvideo", [](TCustomFFmpeg& self, TOptionState&, const std::string&, const std::string&) {
             // Ignores the value and calls NewVideoStream at the point where the option appears in
             // the sequence. "newaudio" and "newsubtitle" work the same way.
             self.NewVideoStream();
         }},
        {"vlang", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VideoLanguage = v;
         }},
        {"qphist", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.QpHistogram = OptionBool(v);
         }},
        {"force_fps", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.ForceFps = OptionBool(v);
         }},
        {"streamid", SetStreamId},
    };
    // Uses its own loop instead of Dispatch because entries with a null handler must throw. Such a
    // name throws whatever its value is.
    for (const TOptionEntry& entry : kVideo) {
        if (name != entry.Name) continue;
        // The pad options are gone in favour of the pad filter.
        if (!entry.Handler) throw FFmpegException(msg::UseVFiltersPad);
        entry.Handler(*this, State, name, value);
        return true;
    }
    return false;
}

bool TCustomFFmpeg::SetAudioSubtitleOption(const std::string& name, const std::string& value)
{
    static const TOptionEntry kAudioSubtitle[] = {
        {"ab", SetBitrate},
        {"aframes", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.MaxFrames[miAudio] = OptionInt(v);
         }},
        {"aq", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.AudioQScale = static_cast<float>(OptionFloat(v));
         }},
        {"ar", [](TCustomFFmpeg& self, TOptionState&, const std::string&, const std::string& v) {
             // The sample rate and channel count go through methods of self rather than straight
             // into the option state.
             self.SetAudioSampleRate(OptionInt(v));
         }},
        {"ac", [](TCustomFFmpeg& self, TOptionState&, const std::string&, const std::string& v) {
             self.SetAudioChannels(OptionInt(v));
         }},
        {"an", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.AudioDisable = OptionBool(v);
         }},
        {"acodec", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             SelectCodec(s.AudioCodecName, s.AudioStreamCopy, v);
         }},
        {"atag", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             SetTag(s.AudioCodecTag, msg::AudioTagLength, v);
         }},
        {"vol", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.AudioVolume = OptionInt(v);
         }},
        {"newaudio", [](TCustomFFmpeg& self, TOptionState&, const std::string&, const std::string&) {
             self.NewAudioStream();
         }},
        {"alang", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.AudioLanguage = v;
         }},
        {"sample_fmt", [](TCustomFFmpeg& self, TOptionState& s, const std::string&, const std::string& v) {
             if (v == "list") return ListFormats(self, false);
             // "list" logs the sample formats and changes nothing. For an unknown name the library
             // returns AV_SAMPLE_FMT_NONE, which is stored without an error.
             s.AudioSampleFmt = av_get_sample_fmt(v.c_str());
         }},
        {"sn", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.SubtitleDisable = OptionBool(v);
         }},
        {"scodec", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             SelectCodec(s.SubtitleCodecName, s.SubtitleStreamCopy, v);
         }},
        {"newsubtitle", [](TCustomFFmpeg& self, TOptionState&, const std::string&, const std::string&) {
             self.NewSubtitleStream();
         }},
        {"slang", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.SubtitleLanguage = v;
         }},
        {"stag", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             SetTag(s.SubtitleCodecTag, msg::SubtitleTagLength, v);
         }},
        {"vc", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VideoChannel = OptionInt(v);
         }},
        {"tvstd", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.VideoStandard = v;
         }},
        {"isync", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.InputSync = OptionBool(v);
         }},
        {"muxdelay", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.MuxMaxDelay = static_cast<float>(OptionFloat(v));
         }},
        {"muxpreload", [](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
             s.MuxPreload = static_cast<float>(OptionFloat(v));
         }},
        {"absf", AddBitstreamFilter}, {"vbsf", AddBitstreamFilter}, {"sbsf", AddBitstreamFilter},
        {"apre", [](TCustomFFmpeg& self, TOptionState&, const std::string& n, const std::string& v) {
             // All four preset options pass their own name to ApplyPreset, which can use it to
             // tell the kinds apart.
             self.ApplyPreset(n, v);
         }},
        {"vpre", [](TCustomFFmpeg& self, TOptionState&, const std::string& n, const std::string& v) {
             self.ApplyPreset(n, v);
         }},
        {"spre", [](TCustomFFmpeg& self, TOptionState&, const std::string& n, const std::string& v) {
             self.ApplyPreset(n, v);
         }},
        {"fpre", [](TCustomFFmpeg& self, TOptionState&, const std::string& n, const std::string& v) {
             self.ApplyPreset(n, v);
         }},
    };
    // Returns false when nothing matches, and SetOption then hands the option to the generic
    // setter.
    return Dispatch(kAudioSubtitle, *this, State, name, value);
}

}  // namespace quorvia
