// The sound: volume and mute, silence while paused, channel reduction; what
// reaches the audio device is read through the player's audio tap.
#include <cmath>

#include "PlayerTestSupport.h"
#include "support/Fixtures.h"

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

class PlayerAudio : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        player->SetAudioTap([this](const uint8_t* data, int length, int64_t, int rate, int channels) {
            const int16_t* samples = reinterpret_cast<const int16_t*>(data);
            int peak = 0;
            for (int i = 0; i < length / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
            std::lock_guard<std::mutex> lock(mutex_);
            peaks_.push_back(peak);
            rate_ = rate;
            channels_ = channels;
        });
    }
    // Largest sample of the blocks handed out over at least the given time
    // and six blocks, counted from the second block after the call: the block
    // being mixed when a setting changed may still have the old one.
    int PeakOver(std::chrono::milliseconds time)
    {
        const size_t before = Blocks();
        RunUntil([&] { return Blocks() >= before + 2; }, 10s);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            peaks_.clear();
        }
        const auto end = std::chrono::steady_clock::now() + time;
        RunUntil([&] { return std::chrono::steady_clock::now() >= end && Blocks() >= 6; }, 20s);
        std::lock_guard<std::mutex> lock(mutex_);
        int peak = 0;
        for (int p : peaks_) peak = std::max(peak, p);
        return peak;
    }
    size_t Blocks()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return peaks_.size();
    }
    std::mutex mutex_;
    std::vector<int> peaks_;
    std::atomic<int> rate_{0}, channels_{0};
};

TEST_F(PlayerAudio, VolumeScalesAndMuteSilences)
{
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Wav), &sink, false));
    const int full = PeakOver(300ms);
    ASSERT_GT(full, 1000);
    player->SetAudioVolume(64);
    const int half = PeakOver(300ms);
    EXPECT_NEAR(half, full / 2.0, full * 0.03);
    player->SetAudioVolume(0);
    EXPECT_EQ(PeakOver(200ms), 0);
    player->SetAudioVolume(128);
    player->SetMute(true);
    EXPECT_EQ(PeakOver(200ms), 0);
    player->SetMute(false);
    EXPECT_GT(PeakOver(200ms), 1000);
    EXPECT_EQ(rate_, 44100);
    EXPECT_EQ(channels_, 2);
}

TEST_F(PlayerAudio, PauseGivesSilenceWhileTheDeviceRuns)
{
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Wav), &sink, false));
    ASSERT_GT(PeakOver(200ms), 1000);
    player->Pause();
    EXPECT_EQ(PeakOver(300ms), 0);
    EXPECT_GT(Blocks(), 5u);
    const int64_t pts = player->CurrentPTS();
    player->Resume();
    EXPECT_GT(PeakOver(300ms), 1000);
    EXPECT_GT(player->CurrentPTS(), pts);
}

TEST_F(PlayerAudio, SixChannelsReachTheDeviceAsTwo)
{
    ASSERT_TRUE(player->Open(FixturePath(Fixture::SixChannel), &sink, false));
    EXPECT_GT(PeakOver(300ms), 100);
    EXPECT_EQ(channels_, 2);
    EXPECT_EQ(rate_, 48000);
}

TEST_F(PlayerAudio, DisabledAudioPlaysTheVideoAlone)
{
    player->SetDisableAudio(true);
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 5s));
    EXPECT_EQ(Blocks(), 0u);
    // 50 pictures, some dropped or skipped as late on a busy machine.
    EXPECT_GT(sink.Count(), 0u);
    EXPECT_LE(static_cast<int64_t>(sink.Count()) + player->Statistics().Dropped, 50);
}

}  // namespace
}  // namespace quorvia::test
