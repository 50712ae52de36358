/*
 * Constructs and tears down a task and holds its simple option setters. Construction installs the
 * video path's hook registry, destruction runs Shutdown, and Reset puts the run state, the files
 * and the options back to their defaults, in that order. Generic library options are stored into
 * the templates in State; the free functions of the same name later apply them to objects or turn
 * them into a dictionary. Most typed setters ignore out-of-range values, so an earlier value
 * stays.
 */
#include "engine/task/CustomFFmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "media/FFmpegException.h"
#include "engine/options/GenericOptions.h"
#include "media/Logger.h"
#include "engine/options/OptionMessages.h"
#include "engine/options/OptionValues.h"
#include "engine/transcode/video/VideoHooks.h"

namespace quorvia {

TCustomFFmpeg::TCustomFFmpeg() : HookRegistry(std::make_unique<transcode::TVideoHookRegistry>()) {}

// Shutdown stops the run, waits for it and joins the threads before the members go.
TCustomFFmpeg::~TCustomFFmpeg() { Shutdown(); }

void TCustomFFmpeg::Reset()
{
    // ResetRun comes first: it throws on the task's own thread before anything is released, and it
    // joins the worker before Cleanup frees the files the worker uses.
    ResetRun();
    Cleanup();
    State.Reset();
}

bool TCustomFFmpeg::SetGenericOption(const std::string& name, const std::string& value)
{
    // A rejected or unknown option is not added to GenericOptionNames.
    if (StoreGenericOption(State.Templates, name, value) != TGenericResult::Accepted) return false;
    State.GenericOptionNames.push_back(TrimText(name));
    // The video codec template may be null, so it is checked before its debug field is read.
    const AVCodecContext* video = State.Templates.Codec[gtVideo].get();
    // A nonzero debug field on the video codec template or on the format template raises the
    // library log to debug level.
    if ((video && video->debug) || (State.Templates.Format && State.Templates.Format->debug))
        FFLogger().SetLogLevel(llDebug);
    return true;
}

int TCustomFFmpeg::ApplyGenericOptions(void* target, TGenericTemplate from, int flags) const
{
    return quorvia::ApplyGenericOptions(State.Templates, target, from, flags);
}

AVDictionary* TCustomFFmpeg::GenericOptionDictionary(TGenericTemplate from, int flags) const
{
    return quorvia::GenericOptionDictionary(State.Templates, from, flags);
}

void TCustomFFmpeg::SetAudioVolume(int volume)
{
    // Zero is stored; only negative volumes are ignored.
    if (volume >= 0) State.AudioVolume = volume;
}

void TCustomFFmpeg::SetAudioSyncMethod(int method) { State.AudioSyncMethod = method; }

void TCustomFFmpeg::SetVideoSyncMethod(int method) { State.VideoSyncMethod = method; }

void TCustomFFmpeg::SetMuxPreload(float seconds)
{
    if (seconds > 0) State.MuxPreload = seconds;
}

void TCustomFFmpeg::SetMuxMaxDelay(float seconds)
{
    if (seconds > 0) State.MuxMaxDelay = seconds;
}

void TCustomFFmpeg::SetAudioSampleRate(int rate)
{
    if (rate > 0) State.AudioSampleRate = rate;
}

void TCustomFFmpeg::SetAudioChannels(int channels)
{
    if (channels > 0) State.AudioChannels = channels;
}

void TCustomFFmpeg::SetStartTime(int64_t time)
{
    if (time != AV_NOPTS_VALUE) State.StartTime = time;
}

void TCustomFFmpeg::SetRecordingTime(int64_t time)
{
    if (time == AV_NOPTS_VALUE) return;
    State.RecordingTime = time;
    // The recording time also becomes the total duration used for progress.
    State.TotalDuration = time;
}

void TCustomFFmpeg::SetProgramID(int id)
{
    if (id >= 0) State.ProgramID = id;
}

void TCustomFFmpeg::SetVideoHookRegistry(std::unique_ptr<IVideoHookRegistry> registry)
{
    // A null registry becomes a refusing one, so VideoHookRegistry() can always dereference
    // HookRegistry.
    HookRegistry = registry ? std::move(registry) : std::make_unique<TRefusingVideoHookRegistry>();
}

// NewVideoStream, NewAudioStream, NewSubtitleStream: OutputCreation.cpp.

}  // namespace quorvia
