// Event delivery: the ring's merging rule, the order of state events over a
// playback, and where the handlers run.
#include <thread>

#include "PlayerTestSupport.h"
#include "player/EventRing.h"
#include "support/Fixtures.h"

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

TPlayerEvent Position(int64_t pts)
{
    TPlayerEvent e;
    e.Kind = TPlayerEventKind::Position;
    e.Position = pts;
    return e;
}
TPlayerEvent State(TPlayState st)
{
    TPlayerEvent e;
    e.Kind = TPlayerEventKind::State;
    e.State = st;
    return e;
}

// Takes events until the ring is empty.
std::vector<TPlayerEvent> Drain(TEventRing& ring)
{
    std::vector<TPlayerEvent> out;
    while (auto e = ring.Take()) out.push_back(*e);
    return out;
}

// Consecutive positions merge into the newest one. A position between state events is kept in its
// place, and state events in a row are all kept.
TEST(EventRing, MergesAPositionIntoTheNewestPositionOnly)
{
    TEventRing ring;
    ring.Push(Position(1));
    ring.Push(Position(2));
    auto events = Drain(ring);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Position, 2);

    ring.Push(State(psPause));
    ring.Push(Position(3));
    ring.Push(State(psResume));
    events = Drain(ring);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].State, psPause);
    EXPECT_EQ(events[1].Position, 3);
    EXPECT_EQ(events[2].State, psResume);

    // Two state events in a row are both kept.
    ring.Push(State(psPlay));
    ring.Push(State(psEnd));
    events = Drain(ring);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].State, psPlay);
    EXPECT_EQ(events[1].State, psEnd);
}

TEST(EventRing, AFullRingDropsItsOldestPosition)
{
    TEventRing ring;
    // Even i pushes a state and odd i a position: six of each. The ring ends full and ten events
    // come out, so only positions were lost. All six states stay, and the newest position, 11,
    // comes last.
    for (int i = 0; i < 12; ++i) ring.Push(i % 2 ? Position(i) : State(psPlay));
    EXPECT_EQ(ring.Count(), TEventRing::kSlots);
    const auto events = Drain(ring);
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const TPlayerEvent& e) { return e.Kind == TPlayerEventKind::State; }),
              6);
    EXPECT_EQ(events.back().Position, 11);
}

// A whole playback of the 2 s MP4: state events in order, and the last position near 2000000 µs.
TEST_F(PlayerTest, StatesFollowOpenPauseResumeEndAndStopInOrder)
{
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    ASSERT_TRUE(WaitState(psPlay));
    ASSERT_TRUE(RunUntil([&] { return player->CurrentPTS() > 200000; }));
    player->Pause();
    // Paused reflects the call at once, before the state event is delivered.
    EXPECT_TRUE(player->Paused());
    ASSERT_TRUE(WaitState(psPause));
    player->Resume();
    EXPECT_FALSE(player->Paused());
    ASSERT_TRUE(WaitState(psResume));
    ASSERT_TRUE(WaitState(psEnd, 5s));
    player->Stop(true);
    ASSERT_TRUE(WaitState(psStop));
    EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psPause, psResume, psEnd, psStop}));
    EXPECT_FALSE(player->Playing());
    EXPECT_EQ(player->State(), psStop);
    // Positions grow and reach the duration.
    const auto positions = Positions();
    ASSERT_GT(positions.size(), 10u);
    EXPECT_NEAR(static_cast<double>(positions.back()), 2000000.0, 100000.0);
}

TEST_F(PlayerTest, PauseStopsThePicturesAndThePosition)
{
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return player->CurrentPTS() > 300000; }));
    player->Pause();
    ASSERT_TRUE(WaitState(psPause));
    // The count is taken once it settles, as pictures already on their way when pausing may still
    // arrive.
    const size_t shown = Settled([&] { return sink.Count(); });
    const int64_t pts = player->CurrentPTS();
    RunUntil([] { return false; }, 400ms);
    EXPECT_EQ(sink.Count(), shown);
    EXPECT_EQ(player->CurrentPTS(), pts);
    player->Resume();
    EXPECT_TRUE(RunUntil([&] { return sink.Count() > shown + 3; }));
}

TEST_F(PlayerTest, StartPausedShowsTheFirstPictureAndRaisesPauseAfterPlay)
{
    // Opening paused raises play then pause, shows at most two pictures and stays near the start.
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, true));
    ASSERT_TRUE(WaitState(psPause));
    EXPECT_EQ(States(), (std::vector<TPlayState>{psPlay, psPause}));
    EXPECT_TRUE(RunUntil([&] { return sink.Count() >= 1; }));
    RunUntil([] { return false; }, 300ms);
    EXPECT_LE(sink.Count(), 2u);
    EXPECT_LT(player->CurrentPTS(), 100000);
    player->Resume();
    EXPECT_TRUE(RunUntil([&] { return player->CurrentPTS() > 500000; }));
}

TEST_F(PlayerTest, StopWhilePausedEndsWithoutHanging)
{
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 2; }));
    player->Pause();
    player->Stop(true);
    EXPECT_FALSE(player->Playing());
    // Stop(true) returns with Playing false; the stop event arrives once the test pumps its loop.
    EXPECT_TRUE(RunUntil([&] { return !States().empty() && States().back() == psStop; }, 2s));
}

TEST_F(PlayerTest, HandlersRunOnTheUserInterfaceThreadUnlessToldOtherwise)
{
    const auto testThread = std::this_thread::get_id();
    std::atomic<int> onMain{0}, elsewhere{0};
    auto count = [&](TCustomPlayer*, int64_t) {
        (std::this_thread::get_id() == testThread ? onMain : elsewhere)++;
    };
    player->SetOnPosition(count);
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    // RunUntil pumps this thread's loop, where handlers run by default.
    ASSERT_TRUE(RunUntil([&] { return onMain > 3; }));
    player->Stop(true);
    EXPECT_EQ(elsewhere, 0);

    // From here the handlers run on a player thread, and the test only sleeps.
    player->SetTriggerEventInMainThread(false);
    onMain = 0;
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    // Nothing is pumped: the events still arrive.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (elsewhere <= 3 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    player->Stop(true);  // the handler uses this test's locals
    EXPECT_GT(elsewhere, 3);
    EXPECT_EQ(onMain, 0);
}

// With no state handler the event thread must still end on Stop, so a new Open can succeed.
TEST_F(PlayerTest, StopWithoutAStateHandlerEndsTheEventThread)
{
    player->SetOnState(nullptr);
    ASSERT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return sink.Count() > 2; }));
    player->Stop(true);
    EXPECT_FALSE(player->Playing());
    EXPECT_TRUE(player->Open(FixturePath(Fixture::Mp4), &sink, false));
}

}  // namespace
}  // namespace quorvia::test
