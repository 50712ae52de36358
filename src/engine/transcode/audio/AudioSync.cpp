// Keeping the audio output in step with the input timestamps: silence before
// late samples, dropping early ones, or stretching through the resampler.
#include <algorithm>
#include <cmath>

extern "C" {
#include <libswresample/swresample.h>
}

#include "engine/transcode/audio/AudioMessages.h"
#include "engine/transcode/audio/AudioPathState.h"
#include "engine/transcode/audio/AudioSync.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/Logger.h"

namespace quorvia::transcode {

// Delta is where the timestamps put the output minus where it will be once the pending samples are
// encoded. Example: SyncTime 2.0 s at OutRate 48000 gives 96000. SyncOpts 90000 and Pending 0 then
// give Delta 6000, and with InRate 44100 inDelta is trunc(5512.5) = 5512. At the start, or because
// 6000 exceeds 0.1 x 48000 = 4800, that becomes a Fill of 5512 input samples.
TAudioSyncAction DecideAudioSync(const TAudioSyncInput& in)
{
    TAudioSyncAction a;
    a.SyncOpts = in.SyncOpts;
    const double rate = in.OutRate;
    if (in.Method == 0) {
        // Pending is taken off so that the samples already queued keep their place before the next
        // frame.
        a.SyncOpts = std::llround(in.SyncTime * rate) - in.Pending;
        return a;
    }
    a.Delta = in.SyncTime * rate - static_cast<double>(in.SyncOpts) - static_cast<double>(in.Pending);
    if (std::fabs(a.Delta) <= 50) return a;
    // Fill and drop act on the decoded samples before resampling, so the output delta is scaled to
    // the input rate and truncated toward zero.
    const int64_t inDelta = static_cast<int64_t>(std::trunc(a.Delta * in.InRate / rate));
    if (in.IsStart || std::fabs(a.Delta) > static_cast<double>(in.DriftThreshold) * rate) {
        a.Step = inDelta < 0 ? TAudioSyncStep::Drop : TAudioSyncStep::Fill;
        a.Samples = inDelta < 0 ? -inDelta : inDelta;
    } else if (in.Method > 1) {
        // With Method 1, a drift between 50 samples and the threshold leaves Step at None.
        // Example: Delta 300.7 with Method 10 gives a Compensation of 10.
        a.Step = TAudioSyncStep::Compensate;
        const double limit = in.Method;
        a.Compensation = static_cast<int>(std::clamp(std::trunc(a.Delta), -limit, limit));
    }
    return a;
}

bool SynchroniseAudio(TTranscoder& tr, TOutputStream& ost, TInputStream& ist, TAudioStreamState&,
                      const AVFrame* decoded, TSyncResult& result)
{
    // Timestamps come from the stream named for syncing when one is set, otherwise from the
    // decoded stream itself.
    const TInputStream& syncIst = ost.SyncIst ? *ost.SyncIst : ist;
    const AVCodecContext* enc = ost.Enc;
    TAudioSyncInput in;
    in.Method = tr.Opt.AudioSyncMethod;
    in.DriftThreshold = tr.Opt.AudioDriftThreshold;
    in.SyncTime = static_cast<double>(syncIst.Pts - tr.Opt.StartTime) / 1000000.0;
    in.OutRate = enc->sample_rate;
    in.InRate = decoded->sample_rate;
    in.SyncOpts = ost.SyncOpts;
    // What is converted but not encoded yet: the FIFO and the resampler's delay.
    in.Pending = (FrameBased(enc) && ost.Fifo ? av_audio_fifo_size(ost.Fifo.get()) : 0) + ResamplerDelay(ost);
    in.IsStart = ist.IsStart;

    const TAudioSyncAction a = DecideAudioSync(in);
    ost.SyncOpts = a.SyncOpts;
    const bool verbose = tr.Opt.Verbose > 2;
    switch (a.Step) {
    case TAudioSyncStep::Drop:
        result.Drop = std::min<int64_t>(a.Samples, decoded->nb_samples);
        if (verbose) FFLogger().LogFmt(&tr.Task, llVerbose, audiomsg::Discarding, static_cast<int>(-a.Delta));
        // Dropping the whole frame returns before IsStart is cleared, so the next frame can still
        // be trimmed or filled as a start.
        if (result.Drop == decoded->nb_samples) return false;
        ist.IsStart = false;
        break;
    case TAudioSyncStep::Fill:
        result.Fill = a.Samples;
        ist.IsStart = false;
        if (verbose) FFLogger().LogFmt(&tr.Task, llVerbose, audiomsg::AddingSilence, static_cast<int>(a.Delta));
        break;
    case TAudioSyncStep::Compensate:
        if (verbose)
            FFLogger().LogFmt(&tr.Task, llVerbose, audiomsg::Compensating, a.Delta, a.Compensation, in.OutRate);
        // Set-up made the stream resample whenever Method > 1.
        if (SwrContext* resampler = ost.Resampler.get()) swr_set_compensation(resampler, a.Compensation, in.OutRate);
        break;
    case TAudioSyncStep::None:
        break;
    }
    return true;
}

}  // namespace quorvia::transcode
