// TTranscoder: construction, the three phases in order, and the release of
// what a run opened.
#include <mutex>

extern "C" {
#include <libavutil/time.h>
}

#include "engine/transcode/audio/AudioOutput.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/FFmpegException.h"
#include "media/Loader.h"
#include "engine/transcode/SetupSteps.h"
#include "media/Logger.h"
#include "engine/transcode/TranscodeState.h"
#include "engine/transcode/video/VideoOutput.h"

namespace quorvia::transcode {

const char* MediaTypeName(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_DATA: return "Data";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT: return "Attachment";
    default: return "Unknown";
    }
}

void RaiseLogged(const std::string& msg)
{
    FFLogger().Log(nullptr, llError, msg);
    throw FFmpegException(msg);
}

double TMuxStream::OutputSeconds() const
{
    if (EndPts == AV_NOPTS_VALUE || !Stream) return 0;
    return static_cast<double>(EndPts) * av_q2d(Stream->time_base);
}

TTranscoder::TTranscoder(TCustomFFmpeg& task, TTaskFiles& files)
    : Task(task), Opt(task.Options()), Control(task.Control()), Files(files),
      ReadPacket(av_packet_alloc()), CopyPacket(av_packet_alloc())
{
    if (!ReadPacket || !CopyPacket) throw FFmpegException("av_mallocz fail");
}

TTranscoder::~TTranscoder()
{
    // A task that ended early may still have a picture on the hook stage,
    // which reads this state.
    AbandonHookStage(*this);
    // The paths' work state and the tables refer to the codec contexts:
    // release them first, then the contexts.
    OutputStreams.clear();
    InputStreams.clear();
    MuxStreams.clear();
    AudioPath.reset();
    VideoPath.reset();
    CloseCodecs();
}

void TTranscoder::CloseCodecs()
{
    if (Encoders.empty() && Decoders.empty()) return;
    for (auto& enc : Encoders) {
        if (enc) av_freep(&enc->stats_in);
    }
    Encoders.clear();
    Decoders.clear();
}

void TTranscoder::Run()
{
    Setup();
    // A first pass writes statistics; its pictures may go nowhere. Asked
    // now: closing frees the encoders.
    bool firstPass = false;
    for (const auto& ost : OutputStreams)
        if (ost->Enc && (ost->Enc->flags & AV_CODEC_FLAG_PASS1)) firstPass = true;
    try {
        Loop();
        Close();
    } catch (...) {
        // A run that failed while converting (an encoder that gave up, a
        // picture that could not be made) wrote a broken file: it goes. One
        // cut off by its source was kept under its partial name already.
        for (int slot = 0; slot < Files.OutputCount(); ++slot) Files.Output(slot).Discard();
        throw;
    }
    if (!firstPass) CheckMediaWritten(*this);
}

bool TTranscoder::StopRequested() const { return Control.StopRequested.load(std::memory_order_relaxed); }

int64_t TTranscoder::Now() const { return av_gettime(); }

}  // namespace quorvia::transcode
