// Seeking: with and without wait, while paused, while another seek is
// pending, after the end, and the play range with both end actions.
#include "PlayerTestSupport.h"
#include "support/Fixtures.h"

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

class PlayerSeek : public PlayerTest {
protected:
    // Pictures shown after index `from`.
    std::vector<TShown> ShownSince(size_t from)
    {
        auto all = sink.Shown();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
};

TEST_F(PlayerSeek, SeekWithWaitShowsPicturesFromTheTarget)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 3; }));
    player->Seek(0, true, 6000000);
    const size_t mark = sink.Count();
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > mark + 3; }));
    const auto after = ShownSince(mark);
    // Key pictures every 0.2 s: the first picture after the seek is near 6 s;
    // nothing from before the seek is shown after it.
    EXPECT_NEAR(after.front().Pts / 1e6, 6.0, 0.25);
    for (const auto& s : after) EXPECT_GE(s.Pts, 5700000);
    EXPECT_NEAR(player->CurrentPTS() / 1e6, 6.1, 0.4);
}

TEST_F(PlayerSeek, ASeekRequestedWhileOneIsPendingIsIgnored)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 3; }));
    player->Seek(0, false, 8000000);
    player->Seek(0, false, 2000000);
    ASSERT_TRUE(RunUntil([&] { return !player->Seeking(); }));
    // The first seek holds: the position lands near 8 s (the deadline is the
    // default one, as a loaded machine under the race checker needs it).
    ASSERT_TRUE(RunUntil([&] { return player->CurrentPTS() > 7500000; }));
    EXPECT_LT(player->CurrentPTS(), 9500000);
}

TEST_F(PlayerSeek, SeekWhilePausedShowsTheNewPictureAndStaysPaused)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 3; }));
    player->Pause();
    player->Seek(0, true, 4000000);
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 0 && sink.Shown().back().Pts >= 3800000; }, 3s));
    EXPECT_TRUE(player->Paused());
    const size_t shown = sink.Count();
    RunUntil([] { return false; }, 300ms);
    EXPECT_LE(sink.Count(), shown + 1);
    EXPECT_NEAR(player->CurrentPTS() / 1e6, 4.0, 0.25);
}

TEST_F(PlayerSeek, SeekAfterTheEndPlaysAgain)
{
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 5s));
    player->Seek(0, true, 0);
    const size_t mark = sink.Count();
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > mark + 5; }));
    EXPECT_LT(ShownSince(mark).front().Pts, 200000);
    ASSERT_TRUE(RunUntil(
        [&] {
            const auto st = States();
            return std::count(st.begin(), st.end(), psEnd) == 2;
        },
        5s));
}

TEST_F(PlayerSeek, RelativeSeekMovesFromTheMasterClock)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return player->CurrentPTS() > 1000000; }));
    const int64_t before = player->CurrentPTS();
    player->SeekRelative(0, true, 5.0);
    ASSERT_TRUE(RunUntil([&] { return player->CurrentPTS() > before + 4000000; }, 3s));
    EXPECT_LT(player->CurrentPTS(), before + 6500000);
}

struct RangeCase {
    const char* name;
    int endAction;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }


class PlayerRange : public PlayerSeek, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PlayerRange, EndsTheRangeByItsEndAction)
{
    player->PlayOptions().StartTime = 2000000;
    player->PlayOptions().RangeLength = 1000000;
    player->PlayOptions().EndAction = GetParam().endAction;
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    // The options are consumed by the playback.
    EXPECT_EQ(player->PlayOptions().RangeLength, AV_NOPTS_VALUE);
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 0; }));
    EXPECT_NEAR(sink.Shown().front().Pts / 1e6, 2.0, 0.25);
    if (GetParam().endAction == kEndActionStop) {
        ASSERT_TRUE(WaitState(psStop, 5s));
        for (const auto& s : sink.Shown()) EXPECT_LT(s.Pts, 3200000);
        EXPECT_GE(player->CurrentPTS(), 2900000);
    } else {
        // Back at the range start after its end, and playing on.
        ASSERT_TRUE(RunUntil(
            [&] {
                const auto shown = sink.Shown();
                for (size_t i = 1; i < shown.size(); ++i)
                    if (shown[i - 1].Pts >= 2900000 && shown[i].Pts < 2300000) return true;
                return false;
            },
            5s));
        EXPECT_TRUE(player->Playing());
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, PlayerRange,
                         ::testing::Values(RangeCase{"Stop", kEndActionStop}, RangeCase{"Rewind", kEndActionRewind}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvia::test
