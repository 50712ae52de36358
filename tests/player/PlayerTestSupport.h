#pragma once
// Player tests: a frame sink that records every shown picture, clips made
// with the ffmpeg tool for the player's cases, and a player driven from the
// test thread as its user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/Logger.h"
#include "jobs/CallQueueDispatcher.h"
#include "player/FFPlayer.h"

namespace quorvia::test {

struct TShown {
    int64_t Pts = 0;        // us from the start of the file
    int64_t WallTime = 0;   // av_gettime_relative() when shown
    TDisplayRect Rect;
    int SurfaceWidth = 0, SurfaceHeight = 0;
    int FrameWidth = 0, FrameHeight = 0;
    double MeanLuma = 0;    // of the whole picture (0..255)
    int CornerLuma = 0;     // of the top-left pixel
    bool Bitmap = false;    // an audio display picture
};

class TRecordingSink : public IFrameSink {
public:
    explicit TRecordingSink(int width = 320, int height = 240) : width_(width), height_(height) {}
    void ClientSize(int& width, int& height) const override
    {
        width = width_;
        height = height_;
    }
    void ShowFrame(const AVFrame& frame, const TDisplayRect& rect, int surfaceWidth, int surfaceHeight,
                   int64_t pts) override;
    void ShowPicture(const BgrPicture& picture) override;
    void SetListener(IFrameSinkListener* listener) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listener_ = listener;
    }
    IFrameSinkListener* Listener()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return listener_;
    }
    std::vector<TShown> Shown() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_.clear();
    }

private:
    int width_, height_;
    mutable std::mutex mutex_;
    std::vector<TShown> shown_;
    IFrameSinkListener* listener_ = nullptr;
};

// Clips for the player tests, made once into the fixture folder.
enum class PlayerClip {
    VideoOnly,     // 2 s 320x240 25 fps MPEG-4, no audio
    FourByThree,   // 1 s 320x240 (square pixels) MPEG-4, no audio
    SubtitleOnly,  // Matroska with one SubRip stream and nothing else
    Short,         // 0.4 s 160x120 MPEG-4 + AAC
    Flash,         // 5 s black 160x120 25 fps with a white picture and a 1 kHz beep once per second, 32 kHz audio
    Long,          // 12 s 160x120 25 fps MPEG-4 + AAC, a key picture every 5 pictures
    BFramesMp4,    // 3 s 320x240 25 fps H.264 with B-frames + AAC (75 pictures)
    BFramesMkv,    // the same streams in Matroska
    BFramesTs,     // the same streams in MPEG-TS
    LongGop,       // 14 s 160x120 25 fps H.264 + AAC, key pictures at 0 s and 10 s only
};
std::string ClipPath(PlayerClip clip);

// A player whose user-interface thread is the test thread; state and position
// events are recorded in order.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pumps the dispatcher until done() or the time is up.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitState(TPlayState state, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Pumps until read() has kept its value for `quiet` (what was in flight
    // has landed, however busy the machine); that value, or the last one
    // after ten seconds.
    template <typename F>
    auto Settled(F read, std::chrono::milliseconds quiet = std::chrono::milliseconds(150))
    {
        auto value = read();
        auto since = std::chrono::steady_clock::now();
        RunUntil(
            [&] {
                const auto now = read();
                if (now != value) {
                    value = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= quiet;
            },
            std::chrono::seconds(10));
        return value;
    }
    std::vector<TPlayState> States() const;
    std::vector<int64_t> Positions() const;

    std::shared_ptr<TCallQueueDispatcher> dispatcher;
    std::unique_ptr<TFFPlayer> player;
    TRecordingSink sink;

private:
    mutable std::mutex mutex_;
    std::vector<TPlayState> states_;
    std::vector<int64_t> positions_;
};

}  // namespace quorvia::test
