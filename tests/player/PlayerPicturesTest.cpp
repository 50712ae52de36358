// The pictures the player shows: every picture of a file up to its last one,
// the picture after a seek at the end while pausing, exact seeks, and a video
// that cannot be filtered.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>

#include "PlayerTestSupport.h"
#include "support/LogCapture.h"

extern "C" {
#include <libavutil/time.h>
}

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kHalfFrame = 20000;  // us at 25 fps

class PlayerPictures : public PlayerTest {
protected:
    // Handlers write here until the fixture's TearDown stops the player.
    std::mutex hookLock;
    std::vector<int64_t> hooked;  // pts of the hooked pictures
    std::atomic<int> errors{0};
    std::atomic<bool> ended{false};
    std::atomic<size_t> endMark{0};  // pictures shown when the end was reached

    void TearDown() override
    {
        if (player) player->Stop(true);
        PlayerTest::TearDown();
    }
    size_t HookedCount()
    {
        std::lock_guard<std::mutex> lock(hookLock);
        return hooked.size();
    }
    std::vector<TShown> ShownSince(size_t from) const
    {
        auto all = sink.Shown();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
    // A picture near pts has been shown since `from`, it is still the last
    // one shown, and the position agrees with it.
    bool ShowsAndReports(size_t from, int64_t pts, int64_t tolerance) const
    {
        const auto shown = ShownSince(from);
        return !shown.empty() && std::llabs(shown.back().Pts - pts) <= tolerance &&
               std::llabs(player->CurrentPTS() - pts) <= tolerance;
    }
    // Opens started paused and waits for the paused start to settle.
    void OpenPaused(PlayerClip clip)
    {
        ASSERT_TRUE(player->Open(ClipPath(clip), &sink, true));
        ASSERT_TRUE(WaitState(psPause));
        ASSERT_TRUE(RunUntil([&] { return sink.Count() > 0; }));
    }
};

// --- Every picture up to the last one --------------------------------------

struct ContainerCase {
    const char* name;
    PlayerClip clip;
};
void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class PlayerAllPictures : public PlayerPictures, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(PlayerAllPictures, ShowsEveryPictureOfAFileWithBFrames)
{
    constexpr size_t kPictures = 75;  // 3 s at 25 fps
    player->PlayOptions().FrameDrop = false;
    ASSERT_TRUE(player->Open(ClipPath(GetParam().clip), &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 20s));
    // The last pictures come out of the decoder at the end of the file.
    RunUntil([&] { return sink.Count() >= kPictures; }, 3s);
    const auto shown = sink.Shown();
    std::set<int64_t> pts;
    for (const auto& s : shown) pts.insert(s.Pts);
    EXPECT_EQ(pts.size(), kPictures);
    EXPECT_EQ(shown.size(), kPictures);
    ASSERT_FALSE(pts.empty());
    EXPECT_NEAR(*pts.rbegin() / 1e6, 2.96, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Containers, PlayerAllPictures,
                         ::testing::Values(ContainerCase{"Mp4", PlayerClip::BFramesMp4},
                                           ContainerCase{"Mkv", PlayerClip::BFramesMkv},
                                           ContainerCase{"Ts", PlayerClip::BFramesTs}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Seek at the end, then pause (what the editing windows do) -------------

struct EndSeekCase {
    const char* name;
    uint8_t flags;
    int64_t target;     // us
    int64_t tolerance;  // us
    bool pauseFirst;    // pause, then seek (otherwise seek, then pause)
};
void PrintTo(const EndSeekCase& c, std::ostream* os) { *os << c.name; }

class PlayerSeekAtEnd : public PlayerPictures, public ::testing::WithParamInterface<EndSeekCase> {};

TEST_P(PlayerSeekAtEnd, ShowsThePictureAtTheTargetAndReportsIt)
{
    const EndSeekCase& c = GetParam();
    player->SetOnState([this, c](TCustomPlayer* sender, TPlayState state) {
        if (state != psEnd || ended.exchange(true)) return;
        endMark = sink.Count();
        if (c.pauseFirst) sender->Pause();
        sender->Seek(c.flags, false, c.target);
        if (!c.pauseFirst) sender->Pause();
    });
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Short), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return ended.load(); }, 10s));
    EXPECT_TRUE(RunUntil([&] { return ShowsAndReports(endMark, c.target, c.tolerance); }, 5s))
        << "last shown " << (sink.Count() ? sink.Shown().back().Pts : -1) << " us, position "
        << player->CurrentPTS() << " us";
    EXPECT_TRUE(player->Paused());
}

INSTANTIATE_TEST_SUITE_P(Seeks, PlayerSeekAtEnd,
                         ::testing::Values(EndSeekCase{"RewindToStart", kSeekAny, 0, 50000, false},
                                           EndSeekCase{"ExactToMiddle", kSeekExact, 200000, kHalfFrame, false},
                                           EndSeekCase{"PausedExactToMiddle", kSeekExact, 200000, kHalfFrame, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Exact seeks while paused ---------------------------------------------

struct ExactCase {
    const char* name;
    uint8_t flags;
    int64_t target;    // us
    int64_t expected;  // pts of the picture shown, us
    int64_t key;       // the key picture before the target, us
};
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class PlayerExactSeek : public PlayerPictures, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(PlayerExactSeek, ShowsThePictureAtTheTargetWhilePaused)
{
    const ExactCase& c = GetParam();
    player->SetHook(true);
    player->SetOnHook([this](TCustomPlayer*, BgrPicture&, int64_t pts) {
        std::lock_guard<std::mutex> lock(hookLock);
        hooked.push_back(pts);
    });
    OpenPaused(PlayerClip::LongGop);
    const size_t mark = sink.Count();
    const size_t hookMark = HookedCount();
    player->Seek(c.flags, false, c.target);
    EXPECT_TRUE(RunUntil([&] { return ShowsAndReports(mark, c.expected, kHalfFrame); }, 10s))
        << "last shown " << sink.Shown().back().Pts << " us, position " << player->CurrentPTS() << " us";
    EXPECT_TRUE(player->Paused());
    // The pictures between the key picture and the target are neither shown
    // nor hooked (the first ones may still be those of the paused start).
    auto passedOver = [&](int64_t pts) { return pts > c.key + 200000 && pts < c.expected - kHalfFrame; };
    for (const auto& s : ShownSince(mark)) EXPECT_FALSE(passedOver(s.Pts)) << s.Pts;
    std::lock_guard<std::mutex> lock(hookLock);
    for (size_t i = hookMark; i < hooked.size(); ++i) EXPECT_FALSE(passedOver(hooked[i])) << hooked[i];
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PlayerExactSeek,
    ::testing::Values(ExactCase{"Exact3s", kSeekExact, 3000000, 3000000, 0},
                      ExactCase{"Exact7_52s", kSeekExact, 7520000, 7520000, 0},
                      ExactCase{"Exact11s", kSeekExact, 11000000, 11000000, 10000000},
                      // Past the last picture (13.96 s): the last picture stands for it.
                      ExactCase{"ExactToTheEnd", kSeekExact, 14000000, 13960000, 10000000},
                      // A plain seek lands on the key picture before the target.
                      ExactCase{"Plain11sLandsOnKeyAt10s", 0, 11000000, 10000000, 10000000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPictures, ExactSeekLatencyOnALongGroupOfPictures)
{
    OpenPaused(PlayerClip::LongGop);
    std::vector<double> latencies;
    for (const int64_t target : {9960000, 5000000, 2000000, 9000000, 13000000}) {
        const size_t mark = sink.Count();
        const int64_t start = av_gettime_relative();
        player->Seek(kSeekExact, false, target);
        ASSERT_TRUE(RunUntil([&] { return ShowsAndReports(mark, target, kHalfFrame); }, 10s)) << target;
        latencies.push_back((ShownSince(mark).back().WallTime - start) / 1000.0);
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    std::cout << "exact seek latency: median " << median << " ms, max " << latencies.back() << " ms\n";
    RecordProperty("exact_seek_median_ms", std::to_string(median));
    EXPECT_LT(median, 5000);
}

// --- A video that cannot be filtered --------------------------------------

struct FilterFailureCase {
    const char* name;
    PlayerClip clip;
    bool sound;
};
void PrintTo(const FilterFailureCase& c, std::ostream* os) { *os << c.name; }

class PlayerFilterFailure : public PlayerPictures, public ::testing::WithParamInterface<FilterFailureCase> {};

TEST_P(PlayerFilterFailure, SoundPlaysOnOrThePlaybackFails)
{
    const FilterFailureCase& c = GetParam();
    LogCapture log(player.get());
    player->SetOnError([this](TCustomPlayer*, const std::string&) { ++errors; });
    player->PlayOptions().VideoFilters = "nosuchfilter";
    ASSERT_TRUE(player->Open(ClipPath(c.clip), &sink, false));
    if (c.sound) {
        // No picture, but the position follows the sound to the end.
        ASSERT_TRUE(WaitState(psEnd, 15s)) << "position " << player->CurrentPTS();
        EXPECT_GT(player->CurrentPTS(), 2500000);
        EXPECT_EQ(errors.load(), 0);
        EXPECT_EQ(sink.Count(), 0u);
        EXPECT_TRUE(log.Contains("nosuchfilter"));
    } else {
        // Nothing left to play: the failure is reported and the playback stops.
        ASSERT_TRUE(RunUntil([&] { return errors.load() > 0; }, 10s));
        EXPECT_TRUE(WaitState(psStop, 5s));
        EXPECT_NE(player->LastErrMsg().find("nosuchfilter"), std::string::npos) << player->LastErrMsg();
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, PlayerFilterFailure,
                         ::testing::Values(FilterFailureCase{"WithSound", PlayerClip::BFramesMp4, true},
                                           FilterFailureCase{"WithoutSound", PlayerClip::VideoOnly, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvia::test
