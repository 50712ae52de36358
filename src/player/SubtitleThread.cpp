// Subtitles: the subtitle thread decodes subtitle packets into the 4-entry
// subpicture queue (bitmap palettes turned into Y, U, V, A); the display
// blends the due subpicture into a copy of the picture it shows.
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "player/FFPlayer.h"
#include "player/Playback.h"
#include "player/ThreadGuard.h"

namespace quorvia::playback {

namespace {

// RGBA palette entries to YUVA with the standard-definition coefficients.
void PaletteToYuva(AVSubtitleRect* rect)
{
    // The palette holds one 32-bit entry per colour and is converted in place. Alpha stays in the
    // top byte, and Y, U, V take the places of R, G, B, which is how BlendRect reads them. For
    // example, white (255,255,255) gives Y 235, U 128, V 128.
    uint32_t* palette = reinterpret_cast<uint32_t*>(rect->data[1]);
    if (!palette) return;
    for (int i = 0; i < rect->nb_colors; ++i) {
        const uint32_t c = palette[i];
        const int a = (c >> 24) & 0xff, r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
        const int y = static_cast<int>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
        const int u = static_cast<int>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
        const int v = static_cast<int>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
        palette[i] = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(std::clamp(y, 0, 255)) << 16) |
                     (static_cast<uint32_t>(std::clamp(u, 0, 255)) << 8) | static_cast<uint32_t>(std::clamp(v, 0, 255));
    }
}

// Frees every used entry and empties the ring; callers hold SubLock.
void ReleaseAll(TPlaybackState& s)
{
    for (TSubPicture& sp : s.SubPictures) {
        if (sp.Used) avsubtitle_free(&sp.Sub);
        sp.Used = false;
    }
    s.SubCount = s.SubReadIndex = s.SubWriteIndex = 0;
}

// Requires SubCount > 0. It advances the read index around the 4-entry ring and wakes a subtitle
// thread waiting for a free slot.
void ReleaseOldest(TPlaybackState& s)
{
    TSubPicture& sp = s.SubPictures[s.SubReadIndex];
    if (sp.Used) avsubtitle_free(&sp.Sub);
    sp.Used = false;
    s.SubReadIndex = (s.SubReadIndex + 1) % TPlaybackState::kSubPictures;
    --s.SubCount;
    s.SubCond.notify_all();
}

// Weighted average with alpha 0..255, using integer division. For example, under 16, over 235,
// alpha 128: (16·127 + 235·128) / 255 = 125.
uint8_t Mix(int under, int over, int alpha) { return static_cast<uint8_t>((under * (255 - alpha) + over * alpha) / 255); }

// Looks up each bitmap index in the palette and skips pixels outside the frame or fully
// transparent. Chroma is blended only at even x and y, since 4:2:0 planes hold one sample per 2×2
// block.
void BlendRect(AVFrame& dst, const AVSubtitleRect& rect)
{
    const uint32_t* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    if (!palette || !rect.data[0]) return;
    for (int y = 0; y < rect.h; ++y) {
        const int fy = rect.y + y;
        if (fy < 0 || fy >= dst.height) continue;
        for (int x = 0; x < rect.w; ++x) {
            const int fx = rect.x + x;
            if (fx < 0 || fx >= dst.width) continue;
            const uint32_t c = palette[rect.data[0][y * rect.linesize[0] + x]];
            const int a = c >> 24;
            if (a == 0) continue;
            uint8_t* luma = dst.data[0] + fy * dst.linesize[0] + fx;
            *luma = Mix(*luma, (c >> 16) & 0xff, a);
            if ((fx & 1) == 0 && (fy & 1) == 0) {
                uint8_t* cb = dst.data[1] + (fy / 2) * dst.linesize[1] + fx / 2;
                uint8_t* cr = dst.data[2] + (fy / 2) * dst.linesize[2] + fx / 2;
                *cb = Mix(*cb, (c >> 8) & 0xff, a);
                *cr = Mix(*cr, c & 0xff, a);
            }
        }
    }
}

}  // namespace

void SubtitleThreadRun(TPlaybackState& s)
{
    // After Guarded returns, the subpicture queue is emptied under SubLock.
    Guarded(s, "subtitle thread", [&s] {
        PacketPtr packet(av_packet_alloc());
        if (!packet) throw std::bad_alloc();
        for (;;) {
            // While paused, the thread polls every 10 ms instead of decoding; an abort ends the
            // wait.
            while (s.Paused.load() && !s.SubtitleQueue.Aborted())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // A blocking get; a negative result means the queue was aborted, which ends the loop.
            if (s.SubtitleQueue.Get(packet.get(), true) < 0) break;
            if (IsFlushPacket(packet.get())) {
                avcodec_flush_buffers(s.SubtitleDecoder.get());
                av_packet_unref(packet.get());
                continue;
            }
            {
                std::unique_lock<std::mutex> lock(s.SubLock);
                // Waits for a free slot before decoding, so every decoded subtitle has a place to
                // go.
                s.SubCond.wait(lock, [&s] {
                    return s.SubCount < TPlaybackState::kSubPictures || s.SubtitleQueue.Aborted();
                });
                if (s.SubtitleQueue.Aborted()) break;
            }
            TSubPicture& sp = s.SubPictures[s.SubWriteIndex];
            const double time =
                packet->pts != AV_NOPTS_VALUE ? packet->pts * av_q2d(s.SubtitleSt->time_base) : 0.0;
            int got = 0;
            AVSubtitle sub{};
            if (avcodec_decode_subtitle2(s.SubtitleDecoder.get(), &sub, &got, packet.get()) >= 0 && got) {
                // Only bitmap subtitles (format 0) are queued. Their palettes are converted before
                // the lock is taken.
                if (sub.format == 0) {
                    for (unsigned i = 0; i < sub.num_rects; ++i) PaletteToYuva(sub.rects[i]);
                    std::lock_guard<std::mutex> lock(s.SubLock);
                    sp.Sub = sub;
                    sp.Time = time;
                    sp.Used = true;
                    s.SubWriteIndex = (s.SubWriteIndex + 1) % TPlaybackState::kSubPictures;
                    ++s.SubCount;
                } else {
                    avsubtitle_free(&sub);  // text subtitles are not drawn
                }
            }
            av_packet_unref(packet.get());
        }
    });
    std::lock_guard<std::mutex> lock(s.SubLock);
    ReleaseAll(s);
}

// With SubtitleChanged set, it empties the whole queue. Otherwise it drops entries from the oldest
// while the oldest has ended or the next is due. For example, Time 10 with end_display_time 3000
// ends at 13, but a next entry at Time 12 (start 0) retires it at 12.
void ReleaseDueSubPictures(TPlaybackState& s, double pictureTime)
{
    if (s.SubtitleStream < 0) return;
    std::lock_guard<std::mutex> lock(s.SubLock);
    if (s.SubtitleChanged.exchange(false)) {
        ReleaseAll(s);
        s.SubCond.notify_all();
        return;
    }
    while (s.SubCount > 0) {
        const TSubPicture& sp = s.SubPictures[s.SubReadIndex];
        const double end = sp.Time + sp.Sub.end_display_time / 1000.0;
        bool nextDue = false;
        if (s.SubCount > 1) {
            const TSubPicture& next = s.SubPictures[(s.SubReadIndex + 1) % TPlaybackState::kSubPictures];
            nextDue = pictureTime >= next.Time + next.Sub.start_display_time / 1000.0;
        }
        if (pictureTime > end || nextDue)
            ReleaseOldest(s);
        else
            break;
    }
}

// Only the oldest entry is shown. The given frame is returned when there is no subtitle stream,
// the queue is empty, the entry is not yet due or has no rectangles, or the copy fails. The lock
// is held while blending so the entry cannot be freed meanwhile. The returned copy lives as long
// as scratch holds it.
const AVFrame* BlendSubtitles(TPlaybackState& s, const AVFrame& frame, double time, FramePtr& scratch)
{
    if (s.SubtitleStream < 0) return &frame;
    std::lock_guard<std::mutex> lock(s.SubLock);
    if (s.SubCount == 0) return &frame;
    const TSubPicture& sp = s.SubPictures[s.SubReadIndex];
    if (sp.Time + sp.Sub.start_display_time / 1000.0 > time || sp.Sub.num_rects == 0) return &frame;
    scratch.reset(av_frame_alloc());
    if (!scratch) return &frame;
    scratch->format = frame.format;
    scratch->width = frame.width;
    scratch->height = frame.height;
    if (av_frame_get_buffer(scratch.get(), 0) < 0 || av_frame_copy(scratch.get(), &frame) < 0) return &frame;
    // Carries timestamps and other properties over to the copy.
    av_frame_copy_props(scratch.get(), &frame);
    for (unsigned i = 0; i < sp.Sub.num_rects; ++i) BlendRect(*scratch, *sp.Sub.rects[i]);
    return scratch.get();
}

}  // namespace quorvia::playback
