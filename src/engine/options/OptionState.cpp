/*
 * Creates and frees the library objects the option state owns, and restores every option value to
 * its default. The constructor and Reset both call ResetValues and then TGenericTemplates::Create,
 * which builds the scaler with ScaleFlags as just reset. The deleters give each unique_ptr the
 * library's own free function, and Object returns a template's raw context by its enum index.
 */
#include "engine/options/OptionState.h"

#include <climits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "media/FFmpegException.h"
#include "engine/options/OptionMessages.h"

namespace quorvia {

// avcodec_free_context and swr_free take the pointer's address to null it; nulling the local copy
// is enough because the unique_ptr has already let go of it.
void CodecContextDeleter::operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
void FormatContextDeleter::operator()(AVFormatContext* p) const { avformat_free_context(p); }
void SwsContextDeleter::operator()(SwsContext* p) const { sws_freeContext(p); }
void SwrContextDeleter::operator()(SwrContext* p) const { swr_free(&p); }

namespace {

// Indexed by gtVideo..gtAttachment, so this order must match the first five enum entries; Create
// uses the same i for Codec and for this table.
constexpr AVMediaType kTemplateMedia[5] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_DATA,
                                           AVMEDIA_TYPE_SUBTITLE, AVMEDIA_TYPE_ATTACHMENT};

}  // namespace

void TGenericTemplates::Create(int scaleFlags)
{
    // Release comes first so that a second Create does not keep old contexts and Accepted starts
    // empty.
    Release();
    for (size_t i = 0; i < Codec.size(); ++i) {
        // With no codec given, the context holds only the generic codec options and defaults.
        Codec[i].reset(avcodec_alloc_context3(nullptr));
        if (!Codec[i]) throw FFmpegException(msg::TemplateAllocFailed);
        Codec[i]->codec_type = kTemplateMedia[i];
    }
    Format.reset(avformat_alloc_context());
    // 16x16 YUV420P to the same size and format gives the smallest useful valid context, which
    // only needs to exist to hold scaler options.
    Scaler.reset(sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_YUV420P, scaleFlags,
                                nullptr, nullptr, nullptr));
    Resampler.reset(swr_alloc());
    // A codec allocation failure throws inside the loop with the earlier contexts still held; they
    // are freed by the next Release or by destruction.
    if (!Format || !Scaler || !Resampler) {
        // Release frees the partial set, so Created() (Format non-null) stays false after a failed
        // Create.
        Release();
        throw FFmpegException(msg::TemplateAllocFailed);
    }
    // The old libraries' encoders made no B-frames unless "bf" was given,
    // and the device profiles rely on that; the installed libx264 would add
    // them. The value is accepted like a given option, so any later "bf" wins.
    Codec[gtVideo]->max_b_frames = 0;
    Accepted[gtVideo].push_back({"bf", "0"});
}

void TGenericTemplates::Release()
{
    for (auto& c : Codec) c.reset();
    Format.reset();
    Scaler.reset();
    Resampler.reset();
    // Accepted is cleared together with the contexts, so after a fresh Create it holds only the
    // "bf" entry.
    for (auto& list : Accepted) list.clear();
}

void* TGenericTemplates::Object(TGenericTemplate which) const
{
    switch (which) {
    case gtVideo:
    case gtAudio:
    case gtData:
    case gtSubtitle:
    // gtVideo..gtAttachment are 0..4, so the enum value indexes Codec directly.
    case gtAttachment: return Codec[which].get();
    case gtFormat: return Format.get();
    case gtScaler: return Scaler.get();
    case gtResampler: return Resampler.get();
    // gtCount and any other value give nullptr.
    default: return nullptr;
    }
}

// Because of Reset, the templates exist as soon as construction ends, and construction throws
// FFmpegException if they cannot be allocated.
TOptionState::TOptionState() { Reset(); }

TOptionState::~TOptionState() = default;

void TOptionState::Reset()
{
    // ResetValues must run first because Create reads ScaleFlags; the other order would build the
    // scaler with the previous task's flags.
    ResetValues();
    Templates.Create(ScaleFlags);
}

void TOptionState::ResetValues()
{
    PendingFormat.clear();
    PgmYuvFormat = false;
    FrameWidth = 0;
    FrameHeight = 0;
    FrameAspectRatio = 0;
    // -1 is the libraries' "none" value for both pixel and sample formats.
    FramePixFmt = -1;
    AudioSampleFmt = -1;
    CropTopBand = CropBottomBand = CropLeftBand = CropRightBand = 0;
    MaxFrames.fill(INT_MAX);
    FrameRate = AVRational{0, 0};
    VideoQScale = 0;
    IntraMatrix.reset();
    InterMatrix.reset();
    VideoRcOverride.reset();
    VideoDisable = false;
    VideoDiscard = 0;
    VideoCodecName.reset();
    VideoCodecTag = 0;
    VideoLanguage.clear();
    SameQuality = false;
    Deinterlace = false;
    TopFieldFirst = -1;
    MeThreshold = 0;
    IntraDcPrecision = 8;
    LoopInput = false;
    LoopOutput = -1;
    QpHistogram = false;
    VideoFilters.clear();
    IntraOnly = false;
    AudioSampleRate = 44100;
    AudioChannelLayout = 0;
    AudioQScale.reset();
    AudioDisable = false;
    AudioChannels = 2;
    AudioCodecName.reset();
    AudioCodecTag = 0;
    AudioLanguage.clear();
    SubtitleDisable = false;
    SubtitleCodecName.reset();
    SubtitleLanguage.clear();
    SubtitleCodecTag = 0;
    MuxPreload = 0.5f;
    MuxMaxDelay = 0.7f;
    RecordingTime = NoRecordingTime;
    StartTime = 0;
    RecordTimestamp = 0;
    InputTsOffset = 0;
    // A plain 2D array has no fill(), so all 20 x 20 entries are cleared one at a time.
    for (auto& file : InputTsScale)
        for (auto& scale : file) scale = 0;
    Metadata.clear();
    HexDump = false;
    DumpPackets = false;
    PSNR = false;
    PassNumber = 0;
    PassLogFile.clear();
    AudioStreamCopy = false;
    VideoStreamCopy = false;
    SubtitleStreamCopy = false;
    VideoSyncMethod = -1;
    AudioSyncMethod = 0;
    AudioDriftThreshold = 0.1f;
    CopyTimestamps = false;
    Shortest = false;
    VideoGlobalHeader = 0;
    VStatsFile.reset();
    ProgramID = 0;
    CopyInitialNonKeyframes = 0;
    RateEmulation = false;
    VideoChannel = 0;
    VideoStandard.reset();
    AudioVolume = 256;
    ExitOnError = false;
    VideoHooksUsed = false;
    Verbose = 1;
    ThreadCount = 1;
    InputSync = false;
    FileSizeLimit = 0;
    ForceFps = false;
    DtsDeltaThreshold = 10.0f;
    // Must match the member's initialiser (4, SWS_BICUBIC), since Reset hands this value to
    // Templates.Create.
    ScaleFlags = 4;
    StreamIdMap.fill(0);
    StreamMaps.clear();
    MetaDataMaps.clear();
    VideoBitstreamFilters.clear();
    AudioBitstreamFilters.clear();
    SubtitleBitstreamFilters.clear();
    GenericOptionNames.clear();
    TotalDuration = -1;
    LastError.clear();
}

}  // namespace quorvia
