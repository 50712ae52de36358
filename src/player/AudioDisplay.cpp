// The audio display for files without video: a waveform that stands still on
// the steepest zero crossing, or a scrolling spectrum.
#include <cmath>
#include <cstring>
#include <vector>

#include "player/FFPlayer.h"
#include "player/Playback.h"

extern "C" {
#include <libavutil/tx.h>
}

namespace quorvia::playback {

namespace {

constexpr int kRing = TPlaybackState::kSampleRing;

// The second modulo brings negative indexes into range as well; for example, Wrap(-1) is kRing -
// 1.
int Wrap(int index) { return ((index % kRing) + kRing) % kRing; }

// Ring index where the drawing starts: the samples now being heard, less the
// data needed.
int DataStart(TPlaybackState& s, int dataNeeded)
{
    const int channels = std::max(1, s.AudioChannels);
    // While paused, the last start is reused, so the picture holds still instead of drifting.
    if (s.Paused.load()) return s.LastDisplayStart;
    const int n = 2 * channels;
    // Bytes still to be played, from the current block and the device buffer, are divided by 2 *
    // channels to give sample frames. For example, a block of 4096 at index 1024 with a buffer of
    // 4096 in stereo gives 1792. The time since the last callback is then taken off.
    int delay = (s.AudioBlockSize.load() - s.AudioBlockIndex.load() + s.HardwareBufferSize) / n;
    const int64_t callback = s.CallbackTime.load();
    if (callback > 0) delay -= static_cast<int>(s.AudioRate * (av_gettime_relative() - callback) / 1000000);
    delay += 2 * dataNeeded;
    // At least dataNeeded frames back, so the window drawn always ends at or before the ring's
    // write index.
    if (delay < dataNeeded) delay = dataNeeded;
    const int start = Wrap(s.SampleRingIndex.load() - delay * channels);
    s.LastDisplayStart = start;
    return start;
}

void DrawWaveform(TPlaybackState& s, BgrPicture& pic)
{
    const int w = pic.Width(), h = pic.Height();
    const int channels = std::max(1, s.AudioChannels);
    pic.Fill(0, 0, 0);
    // The ring lock is held through the drawing, so the callback's copy cannot overwrite samples
    // while they are read.
    std::lock_guard<std::mutex> lock(s.SampleRingLock);
    int start = DataStart(s, w);
    // The steepest zero crossing in the last 1000 samples keeps the trace still.
    int best = start;
    int bestScore = INT32_MIN;
    for (int i = 0; i < 1000; i += channels) {
        const int idx = Wrap(start - i);
        const int a = s.SampleRing[idx];
        const int b = s.SampleRing[Wrap(idx + 4 * channels)];
        const int c = s.SampleRing[Wrap(idx + 5 * channels)];
        const int d = s.SampleRing[Wrap(idx + 9 * channels)];
        const int score = a - d;
        // b and c of opposite sign mark a zero crossing between them; the largest a - d, the fall
        // across nine frames, picks the steepest falling one.
        if (bestScore < score && (b ^ c) < 0) {
            bestScore = score;
            best = idx;
        }
    }
    start = best;
    const int band = h / channels;
    for (int ch = 0; ch < channels; ++ch) {
        const int centre = ch * band + band / 2;
        int idx = Wrap(start + ch);
        for (int x = 0; x < w; ++x) {
            // A full-scale sample reaches 9/20 of the band from its centre; for example, a band of
            // 200 gives up to 90 rows each way.
            const int len = s.SampleRing[idx] * (band * 9 / 20) / 32768;
            const int y0 = len < 0 ? centre + len : centre;
            const int y1 = len < 0 ? centre : centre + len;
            for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y) std::memset(pic.ScanLine(y) + 3 * x, 255, 3);
            idx = Wrap(idx + channels);
        }
    }
    for (int ch = 1; ch < channels; ++ch) {
        const int y = ch * band;
        // White lines separate the channel bands.
        if (y < h) std::memset(pic.ScanLine(y), 255, 3 * w);
    }
}

void DrawSpectrum(TPlaybackState& s, BgrPicture& pic)
{
    const int w = pic.Width(), h = pic.Height();
    // At most two channels are shown: the first in red, the second in green, and their mean in
    // blue.
    const int channels = std::min(2, std::max(1, s.AudioChannels));
    int bits = 1;
    while ((1 << bits) < 2 * h) ++bits;
    const int size = 1 << bits;
    const int bins = size / 2;
    // The real transform of size samples yields size / 2 + 1 complex values, hence size + 2
    // floats.
    std::vector<float> in(size), out0(size + 2), out1(size + 2);
    AVTXContext* tx = nullptr;
    av_tx_fn fn = nullptr;
    const float scale = 1.0f;
    // When the transform cannot be set up, no column is drawn.
    if (av_tx_init(&tx, &fn, AV_TX_FLOAT_RDFT, 0, size, &scale, 0) < 0) return;
    {
        std::lock_guard<std::mutex> lock(s.SampleRingLock);
        const int start = DataStart(s, 2 * bins);
        for (int ch = 0; ch < channels; ++ch) {
            int idx = Wrap(start + ch);
            for (int i = 0; i < size; ++i) {
                // A Welch window: 0 at both ends of the block and 1 at its middle.
                const double wnd = 1.0 - std::pow((i - bins) / static_cast<double>(bins), 2);
                in[i] = static_cast<float>(s.SampleRing[idx] * wnd);
                // The ring interleaves every channel, so the step is AudioChannels even when only
                // two are shown.
                idx = Wrap(idx + s.AudioChannels);
            }
            fn(tx, ch == 0 ? out0.data() : out1.data(), in.data(), sizeof(float));
        }
    }
    av_tx_uninit(&tx);
    // After the picture narrows, the column starts again at 0.
    if (s.SpectrumColumn >= w) s.SpectrumColumn = 0;
    const double norm = 1.0 / std::sqrt(static_cast<double>(bins));
    for (int y = 0; y < h; ++y) {
        const int bin = std::min(bins - 1, y);
        auto mag = [&](const std::vector<float>& o) {
            const double re = o[2 * bin], im = o[2 * bin + 1];
            // The magnitude is scaled by 1 / sqrt(bins) and then square-rooted again to compress
            // its range, capped at 255.
            return std::min(255, static_cast<int>(std::lround(std::sqrt(std::sqrt(re * re + im * im) * norm))));
        };
        const int a = mag(out0);
        const int b = channels > 1 ? mag(out1) : a;
        // Rows are flipped, so low frequencies sit at the bottom.
        uint8_t* p = pic.ScanLine(h - 1 - y) + 3 * s.SpectrumColumn;
        p[0] = static_cast<uint8_t>((a + b) / 2);
        p[1] = static_cast<uint8_t>(b);
        p[2] = static_cast<uint8_t>(a);
    }
    s.SpectrumColumn = (s.SpectrumColumn + 1) % w;
}

}  // namespace

void DrawAudioDisplay(TPlaybackState& s)
{
    BgrPicture& pic = s.AudioPicture;
    // A new size also clears the picture, so no stale columns remain.
    if (pic.Width() != s.SurfaceWidth || pic.Height() != s.SurfaceHeight) {
        pic.SetSize(s.SurfaceWidth, s.SurfaceHeight);
        pic.Fill(0, 0, 0);
    }
    if (pic.Empty()) return;
    // Mode 2 selects the spectrum; any other value draws the waveform.
    if (s.AudioDisplayMode.load() == 2)
        DrawSpectrum(s, pic);
    else
        DrawWaveform(s, pic);
}

}  // namespace quorvia::playback
