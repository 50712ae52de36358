// The demux thread: opens the file and its streams, then reads packets into
// the three packet queues until the playback is aborted; serves seek requests
// and pause changes and marks the end of the file.
#include <chrono>
#include <climits>
#include <exception>
#include <new>
#include <thread>

#include "media/ExceptionText.h"
#include "media/FileErrors.h"
#include "media/Loader.h"
#include "media/Logger.h"
#include "media/NameConversion.h"
#include "media/TextFormat.h"
#include "player/AudioSystem.h"
#include "player/FFPlayer.h"
#include "player/Playback.h"
#include "player/PlayerMessages.h"
#include "player/ThreadGuard.h"

namespace quorvia::playback {

namespace {

// Reading stops early once this much is queued in all ...
constexpr int kMaxQueueBytes = 15 * 1024 * 1024;
// ... or once every stream has enough.
constexpr int kEnoughAudioBytes = 327680;
constexpr int kEnoughPackets = 5;
// Sound before the first picture is dropped at the start up to this (us);
// a longer lead is part of the file and plays.
constexpr int64_t kMaxStartCut = 500000;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A pause of the reading that a seek request ends at once (seek latency).
void WaitForSeekOrTimeout(TPlaybackState& s, int ms)
{
    std::unique_lock<std::mutex> lock(s.SeekLock);
    s.SeekWake.wait_for(lock, std::chrono::milliseconds(ms), [&s] { return s.SeekRequested || s.Abort.load(); });
}

int InterruptRead(void* opaque)
{
    return static_cast<TPlaybackState*>(opaque)->Abort.load() ? 1 : 0;
}

void Log(TPlaybackState& s, TLogLevel level, const std::string& text) { FFLogger().Log(s.Player, level, text); }

// The stream of a type to play: the wanted running number within the type,
// or, when none is wanted, the library's best choice (av_find_best_stream,
// near the related stream when there is one).
int ChooseStream(AVFormatContext* fmt, AVMediaType type, int wanted, int related)
{
    if (wanted >= 0) {
        int number = 0;
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            if (fmt->streams[i]->codecpar->codec_type != type) continue;
            if (number++ == wanted) return static_cast<int>(i);
        }
        return -1;
    }
    const int best = av_find_best_stream(fmt, type, -1, related, nullptr, 0);
    return best >= 0 ? best : -1;
}

bool OpenInput(TPlaybackState& s)
{
    TCustomPlayer& player = *s.Player;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        s.OpenError = msg::player::MallocFailed;
        return false;
    }
    raw->interrupt_callback.callback = &InterruptRead;
    raw->interrupt_callback.opaque = &s;
    AVDictionary* options = nullptr;
    if (player.FrameWidth() > 0 && player.FrameHeight() > 0)
        av_dict_set(&options, "video_size",
                    StrFormat("%dx%d", player.FrameWidth(), player.FrameHeight()).c_str(), 0);
    av_dict_set(&options, "framerate", "25", 0);
    // Local files are read by our own reader, which an abort interrupts even
    // in the open of a FIFO or a read that waits; other names (protocols,
    // devices, picture sequences) go to the library.
    const std::string path = FromLibraryName(s.FileName);
    if (IsUnicodeName(s.FileName) || IsInterruptibleFile(path)) {
        int error = 0;
        s.File = OpenInterruptibleFile(path, raw->interrupt_callback, &error);
        if (!s.File) {
            avformat_free_context(raw);
            av_dict_free(&options);
            s.OpenError = LibraryErrorText(s.FileName, error);
            return false;
        }
        raw->pb = s.File->Context();
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    const int ret = avformat_open_input(&raw, s.File ? path.c_str() : s.FileName.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (ret < 0) {  // the library has freed the context
        s.OpenError = LibraryErrorText(s.FileName, ret);
        return false;
    }
    s.Format.reset(raw);
    if (s.Options.GenerateTimestamps) raw->flags |= AVFMT_FLAG_GENPTS;
    const int found = avformat_find_stream_info(raw, nullptr);
    if (found < 0) {
        s.OpenError = StrFormat(msg::player::CouldNotFindCodecParameters, s.FileName.c_str());
        return false;
    }
    if (s.Options.SeekByBytes < 0)
        s.SeekByBytes = (raw->iformat->flags & AVFMT_TS_DISCONT) != 0;
    else
        s.SeekByBytes = s.Options.SeekByBytes > 0;
    const std::string name = raw->iformat->name ? raw->iformat->name : "";
    s.PictureSequence = name == "image2";
    s.LiveCapture = name == "vfwcap" || name == "vfwcapture" || name == "video4linux2,v4l2";
    s.StartTime = raw->start_time;
    s.Duration = raw->duration != AV_NOPTS_VALUE ? raw->duration : -1;
    s.BitRate = raw->bit_rate;

    int64_t startAt = AV_NOPTS_VALUE;  // us, with the file's start time
    if (s.Options.StartTime != AV_NOPTS_VALUE) {
        int64_t target = s.Options.StartTime;
        if (s.StartTime != AV_NOPTS_VALUE) target += s.StartTime;
        if (avformat_seek_file(raw, -1, INT64_MIN, target, INT64_MAX, 0) < 0)
            FFLogger().LogFmt(s.Player, llWarning, msg::player::CouldNotSeekTo, s.FileName.c_str(),
                              static_cast<double>(target) / AV_TIME_BASE);
        else
            startAt = target;
    }

    for (unsigned i = 0; i < raw->nb_streams; ++i) raw->streams[i]->discard = AVDISCARD_ALL;
    const bool video = !player.DisableVideo() && !player.DisplayDisabled();
    const int audioIndex =
        player.DisableAudio() ? -1 : ChooseStream(raw, AVMEDIA_TYPE_AUDIO, s.Options.WantedStream[0], -1);
    const int videoIndex = video ? ChooseStream(raw, AVMEDIA_TYPE_VIDEO, s.Options.WantedStream[1], -1) : -1;
    const int subtitleIndex =
        video ? ChooseStream(raw, AVMEDIA_TYPE_SUBTITLE, s.Options.WantedStream[2], videoIndex) : -1;
    if (audioIndex >= 0) OpenComponent(s, audioIndex);
    if (videoIndex >= 0) OpenComponent(s, videoIndex);
    if (subtitleIndex >= 0) OpenComponent(s, subtitleIndex);
    if (s.VideoStream < 0 && s.AudioStream < 0) {
        s.OpenError = StrFormat(msg::player::NoStreamToPlay, s.FileName.c_str());
        return false;
    }
    if (s.AudioSt) {
        // Until its first sound is decoded the audio clock stands where the
        // sound starts, not at 0: files whose streams start late (MPEG-TS)
        // would otherwise time and measure their first pictures against 0.
        const int64_t first = s.AudioSt->start_time;
        int64_t clock = startAt;  // us
        if (clock == AV_NOPTS_VALUE && first != AV_NOPTS_VALUE)
            clock = av_rescale_q(first, s.AudioSt->time_base, AV_TIME_BASE_Q);
        if (clock == AV_NOPTS_VALUE) clock = s.StartTime;
        // Sound a little ahead of the first picture (the encoder's priming
        // in MPEG-TS and Matroska) is not played, as after an exact seek:
        // picture and sound start together.
        s.AudioExactTarget = AV_NOPTS_VALUE;
        if (startAt == AV_NOPTS_VALUE && clock != AV_NOPTS_VALUE && s.VideoSt &&
            s.VideoSt->start_time != AV_NOPTS_VALUE) {
            const int64_t picture = av_rescale_q(s.VideoSt->start_time, s.VideoSt->time_base, AV_TIME_BASE_Q);
            if (picture > clock && picture - clock <= kMaxStartCut) {
                s.AudioExactTarget = picture;
                clock = picture;
            }
        }
        if (clock != AV_NOPTS_VALUE) s.AudioClock = static_cast<double>(clock) / AV_TIME_BASE;
    }
    if (s.VideoStream < 0) ReleaseHeldAudio(s);
    return true;
}

void ServeSeek(TPlaybackState& s)
{
    int flags;
    int64_t target, relative;
    {
        std::lock_guard<std::mutex> lock(s.SeekLock);
        flags = s.SeekFlags;
        target = s.SeekTarget;
        relative = s.SeekRelative;
    }
    AVFormatContext* fmt = s.Format.get();
    const bool exact = (flags & kSeekExact) && !(flags & kSeekByBytes);
    const int64_t minimum = relative > 0 ? target - relative + 2 : INT64_MIN;
    // An exact seek starts at the key picture at or before the target.
    const int64_t maximum = exact ? target : relative < 0 ? target - relative - 2 : INT64_MAX;
    int libraryFlags = 0;
    if (flags & kSeekBackward) libraryFlags |= AVSEEK_FLAG_BACKWARD;
    if (flags & kSeekByBytes) libraryFlags |= AVSEEK_FLAG_BYTE;
    if (flags & kSeekAny) libraryFlags |= AVSEEK_FLAG_ANY;
    int ret = avformat_seek_file(fmt, -1, minimum, target, maximum, libraryFlags & ~AVSEEK_FLAG_BACKWARD);
    if (ret < 0) {
        ret = av_seek_frame(fmt, -1, target, libraryFlags);
        if (ret < 0) ret = av_seek_frame(fmt, -1, target, libraryFlags ^ AVSEEK_FLAG_BACKWARD);
    }
    if (ret < 0) {
        FFLogger().LogFmt(s.Player, llError, msg::player::ErrorWhileSeeking, s.FileName.c_str());
        if (s.HasVideo()) s.Player->SetPictureReady();
    } else {
        s.ExactTarget = exact ? target : AV_NOPTS_VALUE;
        s.AudioExactTarget = exact ? target : AV_NOPTS_VALUE;
        if (s.AudioStream >= 0) {
            s.AudioQueue.Flush();
            s.AudioQueue.PutFlush();
        }
        if (s.SubtitleStream >= 0) {
            s.SubtitleQueue.Flush();
            s.SubtitleQueue.PutFlush();
        }
        if (s.VideoStream >= 0) {
            // Both marks are set before the flush packet can reach the video
            // thread, which clears them at its first picture after the flush.
            s.DecoderSeekFlushed = false;
            s.SeekFlushed = true;
            s.Player->ResetPictureReady();
            s.VideoQueue.Flush();
            s.VideoQueue.PutFlush();
        }
    }
    s.EndReached = false;
    {
        std::lock_guard<std::mutex> lock(s.SeekLock);
        s.SeekRequested = false;
    }
    if (ret < 0 || s.VideoStream < 0) s.SeekFlushed = true;
    s.Player->SetSeekDone();
    if (!s.HasVideo()) s.Player->ClearSeeking();
}

bool QueuesHaveEnough(TPlaybackState& s)
{
    const int audio = s.AudioQueue.Size(), video = s.VideoQueue.Size(), sub = s.SubtitleQueue.Size();
    if (audio + video + sub > kMaxQueueBytes) return true;
    const bool audioEnough = s.AudioStream < 0 || audio > kEnoughAudioBytes;
    const bool videoEnough = s.VideoStream < 0 || s.VideoQueue.Count() > kEnoughPackets;
    const bool subEnough = s.SubtitleStream < 0 || s.SubtitleQueue.Count() > kEnoughPackets;
    return audioEnough && videoEnough && subEnough;
}

// Reads until the playback is aborted; false after a read error (the
// playback has been told to fail).
bool ReadLoop(TPlaybackState& s)
{
    AVFormatContext* fmt = s.Format.get();
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    bool lastPaused = false;
    bool atEnd = false;
    bool endLogged = false;
    while (!s.Abort.load()) {
        const bool paused = s.Paused.load();
        if (paused != lastPaused) {
            lastPaused = paused;
            const int ret = paused ? av_read_pause(fmt) : av_read_play(fmt);
            if (paused) s.ReadPauseUnsupported = ret == AVERROR(ENOSYS);
        }
        bool seek;
        {
            std::lock_guard<std::mutex> lock(s.SeekLock);
            seek = s.SeekRequested;
        }
        if (seek) {
            ServeSeek(s);
            atEnd = false;
            endLogged = false;
            continue;
        }
        if (QueuesHaveEnough(s)) {
            WaitForSeekOrTimeout(s, 10);
            continue;
        }
        // The end is known from the reading alone: probing may have buffered
        // a short file whole, so the input is at its end before the first
        // packet has been read.
        if (atEnd) {
            // An empty packet makes the decoder give out its delayed pictures;
            // one waiting is enough (none pile up while paused at the end).
            ReleaseHeldAudio(s);  // no picture came before the end
            if (s.VideoStream >= 0) {
                if (s.VideoQueue.Count() == 0) s.VideoQueue.PutEmpty(s.VideoStream);
                s.Player->SetPictureReady();
            }
            WaitForSeekOrTimeout(s, 10);
            if (s.AudioQueue.Count() == 0 && s.VideoQueue.Count() == 0 && s.SubtitleQueue.Count() == 0)
                s.EndReached = true;
            continue;
        }
        s.InsideRead = true;
        const int ret = av_read_frame(fmt, packet.get());
        s.InsideRead = false;
        if (s.Abort.load()) break;
        if (ret < 0) {
            if (ret == AVERROR(EAGAIN)) {
                Sleep(10);
                continue;
            }
            if (s.HasVideo()) s.Player->SetPictureReady();
            const int ioError = fmt->pb ? fmt->pb->error : 0;
            if (ioError < 0 && ioError != AVERROR_EOF) {
                // The source failed (a broken connection, a failing disk):
                // nothing more will come, the playback ends with the error.
                FFLogger().LogFmt(s.Player, llError, msg::player::ErrorWhileReading, ioError, s.FileName.c_str());
                s.Player->PlaybackFailed(LibraryErrorText(s.FileName, ioError));
                return false;
            }
            const bool end = ret == AVERROR_EOF || (fmt->pb && avio_feof(fmt->pb));
            if (!s.PictureSequence && !endLogged) {
                endLogged = true;
                if (end)
                    FFLogger().LogFmt(s.Player, llInfo, msg::player::ReachEndOfFile, s.FileName.c_str());
                else
                    FFLogger().LogFmt(s.Player, llError, msg::player::ErrorWhileReading, ret, s.FileName.c_str());
            }
            if (end)
                atEnd = true;
            else
                Sleep(100);  // a damaged packet: the next read may succeed
            continue;
        }
        const int index = packet->stream_index;
        if (index == s.AudioStream)
            s.AudioQueue.Put(packet.get());
        else if (index == s.VideoStream)
            s.VideoQueue.Put(packet.get());
        else if (index == s.SubtitleStream)
            s.SubtitleQueue.Put(packet.get());
        av_packet_unref(packet.get());
    }
    return true;
}

// Waits until the playback is aborted. The owner notifies PictureCond when it
// aborts; the short step covers an abort made without it.
void WaitForAbort(TPlaybackState& s)
{
    std::unique_lock<std::mutex> lock(s.PictureLock);
    while (!s.Abort.load()) s.PictureCond.wait_for(lock, std::chrono::milliseconds(10));
}

}  // namespace

void DemuxThreadRun(TPlaybackState& s)
{
    Guarded(s, "demux thread", [&s] {
        bool opened = false;
        try {
            opened = OpenInput(s);
        } catch (...) {
            // An open that throws is a failed open: the opener learns it
            // from the result, like any other.
            s.OpenError = std::string("demux thread: ") + CurrentExceptionText(msg::player::UnknownFailure);
        }
        if (opened) {
            s.OpenResult = 1;
            s.Player->PushPlayEvent({TPlayEventKind::Opened});
            ReadLoop(s);
        } else {
            Log(s, llError, s.OpenError);
            s.OpenResult = -1;
            s.Player->PushPlayEvent({TPlayEventKind::Opened});
        }
    });
    // A failure inside the guard may have come before the open result.
    int opening = 0;
    if (s.OpenResult.compare_exchange_strong(opening, -1)) {
        if (s.OpenError.empty()) s.OpenError = msg::player::UnknownFailure;
        try {
            s.Player->PushPlayEvent({TPlayEventKind::Opened});
        } catch (...) {
        }
    }
    // The streams are closed by CloseStreams once every thread has stopped.
    WaitForAbort(s);
    ReleaseSdlThreadState();  // the audio device was opened from here
    int expected = -1;
    s.OpenResult.compare_exchange_strong(expected, -2);
}

void CloseStreams(TPlaybackState& s)
{
    // Stop every consumer before any stream is forgotten: they read each
    // other's streams (the video timing reads the audio clock).
    s.AudioQueue.Abort();
    s.VideoQueue.Abort();
    s.SubtitleQueue.Abort();
    {
        std::lock_guard<std::mutex> lock(s.PictureLock);
        s.PictureCond.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(s.SubLock);
        s.SubtitleChanged = true;
        s.SubCond.notify_all();
    }
    // The video thread may start the held sound: it goes before the device.
    if (s.VideoThread.joinable()) s.VideoThread.join();
    if (s.SubtitleThread.joinable()) s.SubtitleThread.join();
    CloseAudioDevice(s);
    if (s.AudioStream >= 0) CloseComponent(s, s.AudioStream);
    if (s.VideoStream >= 0) CloseComponent(s, s.VideoStream);
    if (s.SubtitleStream >= 0) CloseComponent(s, s.SubtitleStream);
    s.Format.reset();
    s.File.reset();  // after the format context, which reads through it
}

}  // namespace quorvia::playback
