// Opening and closing over and over, and closing in the middle of playback,
// must never hang or leak a thread.
#include "PlayerTestSupport.h"
#include "support/Fixtures.h"

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

TEST_F(PlayerTest, OpenAndStopFiftyTimes)
{
    const std::string clip = ClipPath(PlayerClip::Short);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(player->Open(clip, &sink, i % 3 == 1)) << i << ": " << player->LastErrMsg();
        // Stop at different moments: at once, after the first picture, at the end.
        if (i % 5 == 1) RunUntil([&] { return sink.Count() > 0; }, 2s);
        if (i % 5 == 3) WaitState(psEnd, 2s);
        if (i % 7 == 2) player->Seek(0, false, 200000);
        player->Stop(true);
        ASSERT_FALSE(player->Playing()) << i;
    }
    EXPECT_TRUE(RunUntil([&] {
        const auto states = States();
        return std::count(states.begin(), states.end(), psStop) == 50;
    }, 5s));
}

TEST_F(PlayerTest, OpeningAnotherFileStopsTheFirst)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 3; }));
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return player->CurrentPTS() > 200000; }));
    EXPECT_LT(player->CurrentPTS(), 2100000);
}

TEST_F(PlayerTest, DestroyingAPlayingPlayerStopsIt)
{
    for (const bool paused : {false, true}) {
        auto local = std::make_unique<TFFPlayer>(dispatcher);
        ASSERT_TRUE(local->Open(ClipPath(PlayerClip::Long), &sink, false));
        ASSERT_TRUE(RunUntil([&] { return local->CurrentPTS() > 100000; }));
        if (paused) local->Pause();
        local.reset();
    }
}

TEST_F(PlayerTest, AFileWithSubtitlesPlaysToItsEndAndStops)
{
    ASSERT_TRUE(player->Open(FixturePath(Fixture::MkvMulti), &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 6s));
    player->Stop(true);
    // The fixture's video stream has 27 pictures; a busy machine drops or
    // skips some as late.
    EXPECT_GT(sink.Count(), 0u);
    EXPECT_LE(static_cast<int64_t>(sink.Count()) + player->Statistics().Dropped, 27);
}

struct HandlerCase {
    const char* name;
    bool inMainThread;
};
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

class PlayerHandlers : public PlayerTest, public ::testing::WithParamInterface<HandlerCase> {};

// A state handler may stop the player, or open the next file, at the end of
// a file: the thread delivering that event must not be waited for.
TEST_P(PlayerHandlers, MayStopOrOpenAnotherFileFromAStateEvent)
{
    player->SetTriggerEventInMainThread(GetParam().inMainThread);
    std::atomic<int> ends{0};
    std::atomic<bool> stoppedInside{false};
    const std::string clip = ClipPath(PlayerClip::Short);
    player->SetOnState([&](TCustomPlayer* sender, TPlayState state) {
        if (state != psEnd) return;
        if (++ends == 1) {
            EXPECT_TRUE(sender->Open(clip, &sink, false));  // the next file
        } else if (ends == 2) {
            sender->Stop(true);
            stoppedInside = !sender->Playing();
        }
    });
    ASSERT_TRUE(player->Open(clip, &sink, false));
    ASSERT_TRUE(RunUntil([&] { return stoppedInside.load(); }, 10s));
    EXPECT_EQ(ends, 2);
    player->Stop(true);
    player.reset();  // joins the threads that delivered those events
}

INSTANTIATE_TEST_SUITE_P(Threads, PlayerHandlers,
                         ::testing::Values(HandlerCase{"OnTheUserInterfaceThread", true},
                                           HandlerCase{"OnTheEventThread", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, StopWithoutWaitEndsThePlaybackSoon)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 3; }));
    player->Stop(false);
    EXPECT_TRUE(WaitState(psStop, 3s));
    EXPECT_TRUE(RunUntil([&] { return !player->Playing(); }, 3s));
}

}  // namespace
}  // namespace quorvia::test
