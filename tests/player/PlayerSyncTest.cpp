// Picture and sound in step: a clip with a white picture and a beep at the
// start of every second, played through SDL's disk audio driver at the
// device's own pace. Each white picture must be shown within 40 ms of the
// time its beep reaches the audio device.
#include <cmath>
#include <cstdlib>

#include "PlayerTestSupport.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

class PlayerSync : public PlayerTest {
protected:
    void SetUp() override
    {
        previousDriver_ = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", dir_.file("audio.raw").c_str(), 1);
        ::unsetenv("SDL_DISKAUDIODELAY");
        PlayerTest::SetUp();
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        ::setenv("SDL_AUDIODRIVER", previousDriver_.c_str(), 1);
    }
    TempDir dir_;
    std::string previousDriver_;
};

TEST_F(PlayerSync, EachFlashIsShownWithinFortyMillisecondsOfItsBeep)
{
    // Beep onsets as they reach the device: the callback's time plus the
    // onset's place in the block.
    std::mutex mutex;
    std::vector<int64_t> beeps;
    int64_t quietSamples = 1 << 30;
    player->SetAudioTap([&](const uint8_t* data, int length, int64_t callbackTime, int rate, int channels) {
        const int16_t* samples = reinterpret_cast<const int16_t*>(data);
        const int frames = length / (2 * channels);
        std::lock_guard<std::mutex> lock(mutex);
        for (int i = 0; i < frames; ++i) {
            if (std::abs(static_cast<int>(samples[i * channels])) > 3000) {
                if (quietSamples > rate / 2) beeps.push_back(callbackTime + int64_t(i) * 1000000 / rate);
                quietSamples = 0;
            } else {
                ++quietSamples;
            }
        }
    });
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Flash), &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 10s));
    player->Stop(true);

    std::vector<int64_t> flashes;
    bool white = false;
    for (const auto& s : sink.Shown()) {
        const bool now = s.MeanLuma > 128;
        if (now && !white) flashes.push_back(s.WallTime);
        white = now;
    }
    const TPlayerStatistics stats = player->Statistics();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(flashes.size(), 5u);
    ASSERT_EQ(beeps.size(), 5u);
    double worst = 0;
    for (size_t i = 0; i < flashes.size(); ++i) {
        const double distance = std::fabs(static_cast<double>(flashes[i] - beeps[i])) / 1000.0;
        if (i > 0) worst = std::max(worst, distance);
        // From the second flash on; the first comes while the device starts.
        if (i > 0) {
            EXPECT_LE(distance, 40.0) << "second " << i;
        }
        std::printf("second %zu: picture %+.1f ms from its beep\n", i, (flashes[i] - beeps[i]) / 1000.0);
    }
    RecordProperty("worst_ms", static_cast<int>(std::lround(worst)));
    std::printf("flash to beep: worst %.1f ms\n", worst);
    std::printf("video to audio clock at display: max %.1f ms, mean %.1f ms over %lld pictures\n", stats.SyncMaxMs,
                stats.SyncMeanMs, static_cast<long long>(stats.SyncSamples));
}

}  // namespace
}  // namespace quorvia::test
