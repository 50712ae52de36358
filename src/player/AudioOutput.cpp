// The audio device and its callback: decodes audio packets without ever
// waiting for them, converts to signed 16-bit (at most two channels), applies
// mute and volume, and keeps the audio clock.
#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "media/Logger.h"
#include "media/TextFormat.h"
#include "player/AudioSystem.h"
#include "player/FFPlayer.h"
#include "player/Playback.h"
#include "player/PlayerMessages.h"
#include "player/ThreadGuard.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace quorvia::playback {

namespace {

// Room for one and a half of the largest decoded audio frames (192000 bytes).
constexpr int kBlockCapacity = 288000;
constexpr int kSilenceBytes = 1024;
constexpr int kSamplesPerCallback = 1024;

bool MakeResampler(TPlaybackState& s, const AVFrame* frame)
{
    AVChannelLayout out{};
    av_channel_layout_default(&out, s.AudioChannels);
    SwrContext* swr = nullptr;
    const int ret = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, s.AudioRate, const_cast<AVChannelLayout*>(&frame->ch_layout),
                                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                        nullptr);
    av_channel_layout_uninit(&out);
    s.Resampler.reset(swr);
    if (ret < 0 || !swr || swr_init(swr) < 0) {
        s.Resampler.reset();
        return false;
    }
    s.ResamplerFormat = frame->format;
    s.ResamplerRate = frame->sample_rate;
    s.ResamplerChannels = frame->ch_layout.nb_channels;
    return true;
}

// Converts a decoded frame into the block; its size in bytes, or -1.
int ConvertFrame(TPlaybackState& s, const AVFrame* frame)
{
    if (!s.Resampler || frame->format != s.ResamplerFormat || frame->sample_rate != s.ResamplerRate ||
        frame->ch_layout.nb_channels != s.ResamplerChannels) {
        if (!MakeResampler(s, frame)) {
            FFLogger().LogFmt(s.Player, llError, msg::player::CannotConvertSampleFormat,
                              av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format)),
                              av_get_sample_fmt_name(AV_SAMPLE_FMT_S16));
            return -1;
        }
    }
    const int frameBytes = 2 * s.AudioChannels;
    const int outSamples = swr_get_out_samples(s.Resampler.get(), frame->nb_samples);
    const int needed = std::max(kBlockCapacity, outSamples * frameBytes);
    if (static_cast<int>(s.AudioBlock.size()) < needed) s.AudioBlock.resize(needed);
    uint8_t* out[1] = {s.AudioBlock.data()};
    const int got = swr_convert(s.Resampler.get(), out, needed / frameBytes,
                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0) {
        FFLogger().Log(s.Player, llError, msg::player::AudioConvertFailed);
        return -1;
    }
    return got * frameBytes;
}

// Decodes the next block into s.AudioBlock: its size in bytes, or -1 when
// nothing can be had right now (paused, aborted, no packet waiting).
int DecodeBlock(TPlaybackState& s)
{
    AVCodecContext* dec = s.AudioDecoder.get();
    AVFrame* frame = s.AudioFrame.get();
    for (;;) {
        const int ret = avcodec_receive_frame(dec, frame);
        if (ret >= 0) {
            const int64_t pts = frame->best_effort_timestamp;
            const double start = pts != AV_NOPTS_VALUE ? pts * av_q2d(s.AudioSt->time_base) : s.AudioClock.load();
            int bytes = ConvertFrame(s, frame);
            av_frame_unref(frame);
            if (bytes <= 0) continue;
            const int frameBytes = 2 * s.AudioChannels;
            const double duration = static_cast<double>(bytes) / (frameBytes * s.AudioRate);
            if (s.AudioCutUntil != AV_NOPTS_VALUE) {
                // An exact seek: the sound before the target is dropped and
                // the clock stays at the target, where the sound starts.
                const double target = static_cast<double>(s.AudioCutUntil) / AV_TIME_BASE;
                if (start + duration <= target) {
                    s.AudioClock = target;
                    continue;
                }
                s.AudioCutUntil = AV_NOPTS_VALUE;
                s.AudioClock = start + duration;
                const int64_t cut = std::llround((target - start) * s.AudioRate) * frameBytes;
                if (cut > 0 && cut < bytes) {
                    std::memmove(s.AudioBlock.data(), s.AudioBlock.data() + cut, bytes - cut);
                    bytes -= static_cast<int>(cut);
                }
                return bytes;
            }
            s.AudioClock = start + duration;
            return bytes;
        }
        if (s.Paused.load() || s.AudioQueue.Aborted()) return -1;
        AVPacket* packet = s.AudioPacket.get();
        if (s.AudioQueue.Get(packet, false) <= 0) return -1;
        if (IsFlushPacket(packet)) {
            avcodec_flush_buffers(dec);
            av_packet_unref(packet);
            // The target of the seek this flush belongs to (none for a
            // seek that is not exact); the sound before it is not played.
            s.AudioCutUntil = s.AudioExactTarget.load();
            if (s.AudioCutUntil != AV_NOPTS_VALUE)
                s.AudioClock = static_cast<double>(s.AudioCutUntil) / AV_TIME_BASE;
            continue;
        }
        if (avcodec_send_packet(dec, packet) < 0 && packet->size > 0)
            FFLogger().Log(s.Player, llInfo, msg::player::AudioDecodeFailed);
        av_packet_unref(packet);
    }
}

void CopyToSampleRing(TPlaybackState& s, const uint8_t* block, int bytes)
{
    std::lock_guard<std::mutex> lock(s.SampleRingLock);
    const int16_t* samples = reinterpret_cast<const int16_t*>(block);
    int index = s.SampleRingIndex.load();
    for (int i = 0, n = bytes / 2; i < n; ++i) {
        s.SampleRing[index] = samples[i];
        index = (index + 1) % TPlaybackState::kSampleRing;
    }
    s.SampleRingIndex = index;
}

void FillDevice(TPlaybackState& s, Uint8* stream, int length)
{
    const int64_t now = av_gettime_relative();
    s.CallbackTime = now;
    std::memset(stream, 0, length);
    uint8_t* out = stream;
    int left = length;
    while (left > 0) {
        int index = s.AudioBlockIndex.load();
        int size = s.AudioBlockSize.load();
        if (index >= size) {
            if (s.AudioQueue.Aborted()) break;
            const int got = DecodeBlock(s);
            if (got <= 0) {
                std::memset(s.AudioBlock.data(), 0, kSilenceBytes);
                size = kSilenceBytes;
            } else {
                size = got;
                if (s.AudioDisplayMode != 0) CopyToSampleRing(s, s.AudioBlock.data(), size);
            }
            index = 0;
            s.AudioBlockSize = size;
            s.AudioBlockIndex = 0;
        }
        const int n = std::min(size - index, left);
        if (!s.Player->Mute())
            SDL_MixAudioFormat(out, s.AudioBlock.data() + index, AUDIO_S16SYS, n, s.Player->AudioVolume());
        out += n;
        left -= n;
        s.AudioBlockIndex = index + n;
    }
    s.Player->AudioTapped(stream, length, now, s.AudioRate, s.AudioChannels);
}

// The device's callback: a C boundary. A failure (no memory for a block, a
// throwing audio tap) stops the playback; the device gets silence from then on.
void AudioCallback(void* opaque, Uint8* stream, int length)
{
    TPlaybackState& s = *static_cast<TPlaybackState*>(opaque);
    if (!s.AudioFailed.load()) {
        try {
            FillDevice(s, stream, length);
            return;
        } catch (...) {
            s.AudioFailed = true;
            ReportThreadFailure(s, "audio callback");
        }
    }
    std::memset(stream, 0, length);
}

// The device of a playback whose own could not be opened: the callback runs
// at the pace of a real device (one buffer per buffer's duration) once the
// sound is released, and its output goes nowhere.
void SilentDeviceRun(TPlaybackState& s, int samples, int bytes)
{
    std::vector<Uint8> buffer(bytes);
    const auto period = std::chrono::microseconds(int64_t(samples) * 1000000 / std::max(1, s.AudioRate));
    auto next = std::chrono::steady_clock::now();
    while (!s.SilentAudioStop.load()) {
        if (s.AudioHeldForVideo.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            next = std::chrono::steady_clock::now();
            continue;
        }
        AudioCallback(&s, buffer.data(), bytes);
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next < now - 4 * period) next = now;  // fell far behind: no burst to catch up
        std::this_thread::sleep_until(next);
    }
}

}  // namespace

bool OpenAudioDevice(TPlaybackState& s, int rate, int channels)
{
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.silence = 0;
    wanted.samples = kSamplesPerCallback;
    wanted.callback = &AudioCallback;
    wanted.userdata = &s;
    SDL_AudioSpec granted{};
    s.AudioRate = rate;
    s.AudioChannels = channels;
    s.AudioBlock.assign(kBlockCapacity, 0);
    s.AudioFrame.reset(av_frame_alloc());
    s.AudioPacket.reset(av_packet_alloc());
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
    if (device != 0) {
        s.AudioDevice = device;
        s.HardwareBufferSize = static_cast<int>(granted.size);
        return true;
    }
    // No device: this playback goes on silently at a device's pace. The
    // driver stays as it is for every other playback (switching SDL to its
    // dummy driver would close their devices).
    const std::string reason = SDL_GetError();
    const char* driver = SDL_GetCurrentAudioDriver();
    FFLogger().LogFmt(s.Player, llWarning, msg::player::AudioDeviceUnavailable, driver ? driver : "", reason.c_str());
    const int bytes = kSamplesPerCallback * 2 * channels;
    s.HardwareBufferSize = bytes;
    s.SilentAudioStop = false;
    try {
        s.SilentAudioThread = std::thread([&s, bytes] { SilentDeviceRun(s, kSamplesPerCallback, bytes); });
    } catch (const std::system_error&) {
        FFLogger().Log(s.Player, llError, std::string(msg::player::OpenAudioFailed) + reason);
        return false;
    }
    return true;
}

void CloseAudioDevice(TPlaybackState& s)
{
    if (s.AudioDevice != 0) {
        SDL_CloseAudioDevice(s.AudioDevice);  // waits for a running callback
        s.AudioDevice = 0;
    }
    if (s.SilentAudioThread.joinable()) {
        s.SilentAudioStop = true;
        s.SilentAudioThread.join();
    }
}

}  // namespace quorvia::playback
