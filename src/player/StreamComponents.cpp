// Opening and closing the decoder, queue and consumer of one chosen stream.
#include "media/Loader.h"
#include "media/Logger.h"
#include "player/FFPlayer.h"
#include "player/Playback.h"
#include "player/PlayerMessages.h"

namespace quorvia::playback {

namespace {

// Finds the decoder for the stream's codec, copies the stream parameters into a new context,
// applies the playback's decoding options and opens it. It returns null when there is no decoder,
// allocation fails, the parameters cannot be copied or the open fails; the owner frees the context
// on each of those paths.
DecoderContextPtr OpenDecoder(TPlaybackState& s, AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    DecoderContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return nullptr;
    // Packet timestamps are read in the stream's own time base.
    ctx->pkt_timebase = stream->time_base;
    ctx->workaround_bugs = s.Options.WorkaroundBugs;
    ctx->err_recognition = s.Options.ErrorRecognition;
    ctx->error_concealment = s.Options.ErrorConcealment;
    ctx->debug = 0;
    ctx->lowres = 0;
    ctx->idct_algo = 0;
    ctx->skip_frame = AVDISCARD_DEFAULT;
    ctx->skip_idct = AVDISCARD_DEFAULT;
    ctx->skip_loop_filter = AVDISCARD_DEFAULT;
    // One thread: a second one (frame threads) delays the first picture of a
    // seek and gained nothing for exact seeks on two cores.
    ctx->thread_count = 1;
    const int ret = avcodec_open2(ctx.get(), codec, nullptr);
    if (ret < 0) return nullptr;
    return ctx;
}

// Resetting the owner releases the context through avcodec_free_context.
void FreeDecoder(DecoderContextPtr& ctx)
{
    ctx.reset();
}

}  // namespace

// Returns false for an index outside the file, a decoder that fails to open, an audio device that
// fails to open, or a stream that is not audio, video or subtitle. On success, the stream's fields
// are set and its queue is started with a flush packet first, so the consumer resets its decoder
// before the first real packet. The video and subtitle threads capture s by reference, so
// CloseComponent must join them before s goes away.
bool OpenComponent(TPlaybackState& s, int streamIndex)
{
    AVFormatContext* fmt = s.Format.get();
    if (streamIndex < 0 || streamIndex >= static_cast<int>(fmt->nb_streams)) return false;
    AVStream* stream = fmt->streams[streamIndex];
    const AVMediaType type = stream->codecpar->codec_type;
    DecoderContextPtr decoder = OpenDecoder(s, stream);
    if (!decoder) {
        FFLogger().Log(s.Player, llError, msg::player::CodecOpenFailed);
        return false;
    }
    if (type == AVMEDIA_TYPE_AUDIO) {
        // At most two channels reach the device; the resampler mixes more down.
        const int channels = std::min(2, std::max(1, decoder->ch_layout.nb_channels));
        // Held from the start: a device may run its callback as soon as it
        // is open, before the decoder is in place.
        s.AudioHeldForVideo = true;
        // On failure the hold is cleared again and the decoder is freed; the stream's discard
        // setting is left untouched.
        if (!OpenAudioDevice(s, decoder->sample_rate, channels)) {
            s.AudioHeldForVideo = false;
            FreeDecoder(decoder);
            return false;
        }
    }
    // Lets the demuxer deliver this stream's packets; the default case below turns it back off.
    stream->discard = AVDISCARD_DEFAULT;
    switch (type) {
    case AVMEDIA_TYPE_AUDIO:
        s.AudioStream = streamIndex;
        s.AudioSt = stream;
        s.AudioDecoder = std::move(decoder);
        // Rescaled to microseconds: a duration of 90000 in a 1/90000 time base gives 1000000. It
        // is -1 when unknown.
        s.AudioDuration = stream->duration != AV_NOPTS_VALUE
                              ? av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q)
                              : -1;
        // The callback starts from an empty block, so its first call decodes fresh sound.
        s.AudioBlockSize = 0;
        s.AudioBlockIndex = 0;
        s.AudioQueue.Start();
        s.AudioQueue.PutFlush();
        // Started by ReleaseHeldAudio once the video (if any) has a picture.
        s.AudioHeldForVideo = true;
        break;
    case AVMEDIA_TYPE_VIDEO:
        s.VideoStream = streamIndex;
        s.VideoSt = stream;
        s.VideoDecoder = std::move(decoder);
        s.VideoQueue.Start();
        s.VideoQueue.PutFlush();
        // Started only after the decoder and the queue are in place, because the thread uses them
        // at once.
        s.VideoThread = std::thread([&s] { VideoThreadRun(s); });
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        s.SubtitleStream = streamIndex;
        s.SubtitleSt = stream;
        s.SubtitleDecoder = std::move(decoder);
        s.SubtitleQueue.Start();
        s.SubtitleQueue.PutFlush();
        s.SubtitleThread = std::thread([&s] { SubtitleThreadRun(s); });
        break;
    default:
        FreeDecoder(decoder);
        stream->discard = AVDISCARD_ALL;
        return false;
    }
    return true;
}

// The exchange lets only the first call after a hold unpause the device; later calls do nothing.
// Without a device the hold is just cleared.
void ReleaseHeldAudio(TPlaybackState& s)
{
    if (s.AudioHeldForVideo.exchange(false) && s.AudioDevice != 0) SDL_PauseAudioDevice(s.AudioDevice, 0);
}

// Ignores indexes outside the file and streams that are not the chosen ones. For each stream, the
// queue is aborted and waiters are woken before the join, and the decoder is freed only after its
// consumer has stopped.
void CloseComponent(TPlaybackState& s, int streamIndex)
{
    AVFormatContext* fmt = s.Format.get();
    if (!fmt || streamIndex < 0 || streamIndex >= static_cast<int>(fmt->nb_streams)) return;
    if (streamIndex == s.AudioStream) {
        // Cleared first, so a ReleaseHeldAudio after this point cannot start the device that is
        // being closed.
        s.AudioHeldForVideo = false;
        s.AudioQueue.Abort();
        // The device is closed before the resampler and decoder that its callback uses are
        // released.
        CloseAudioDevice(s);
        s.AudioQueue.Flush();
        s.Resampler.reset();
        fmt->streams[streamIndex]->discard = AVDISCARD_ALL;
        FreeDecoder(s.AudioDecoder);
        s.AudioSt = nullptr;
        s.AudioStream = -1;
    } else if (streamIndex == s.VideoStream) {
        s.VideoQueue.Abort();
        {
            // Notifying under the lock wakes a video thread waiting for a picture slot, so it sees
            // the abort and cannot miss the wakeup between its check and its wait.
            std::lock_guard<std::mutex> lock(s.PictureLock);
            s.PictureCond.notify_all();
        }
        if (s.VideoThread.joinable()) s.VideoThread.join();
        s.VideoQueue.Flush();
        fmt->streams[streamIndex]->discard = AVDISCARD_ALL;
        FreeDecoder(s.VideoDecoder);
        s.VideoSt = nullptr;
        s.VideoStream = -1;
    } else if (streamIndex == s.SubtitleStream) {
        s.SubtitleQueue.Abort();
        {
            std::lock_guard<std::mutex> lock(s.SubLock);
            // Also makes the display's next ReleaseDueSubPictures empty the subpicture queue.
            s.SubtitleChanged = true;
            s.SubCond.notify_all();
        }
        if (s.SubtitleThread.joinable()) s.SubtitleThread.join();
        s.SubtitleQueue.Flush();
        fmt->streams[streamIndex]->discard = AVDISCARD_ALL;
        FreeDecoder(s.SubtitleDecoder);
        s.SubtitleSt = nullptr;
        s.SubtitleStream = -1;
    }
}

}  // namespace quorvia::playback
