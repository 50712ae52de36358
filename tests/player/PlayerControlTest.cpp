// The player's control plane: operations are posted to the play thread and
// never run the caller's event queue; state events are never merged away; a
// hook may use the getters while the playback is torn down; handlers can be
// replaced while the playback threads use them; a handler that throws costs
// only its own call.
#include <thread>

#include "PlayerTestSupport.h"
#include "player/EventRing.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

TEST_F(PlayerTest, WaitsOfTheCallerNeverRunItsQueuedCalls)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    // Queued by "a click" while the caller waits: it must run only when the
    // caller's own loop runs it.
    std::atomic<bool> ran{false};
    dispatcher->Post([&] { ran = true; });
    player->Seek(kSeekExact, true, 3000000);
    EXPECT_FALSE(ran);
    player->Stop(true);
    EXPECT_FALSE(ran);
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Short), &sink, false));
    EXPECT_FALSE(ran);
    player->Stop(true);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(RunUntil([&] { return ran.load(); }, 2s));
}

TEST_F(PlayerTest, StateEventsInQuickSuccessionAreAllDelivered)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(WaitState(psPlay));
    // No pumping in between: the events pile up before delivery.
    for (int i = 0; i < 6; ++i) {
        player->Pause();
        player->Resume();
    }
    player->Stop(true);
    ASSERT_TRUE(WaitState(psStop));
    std::vector<TPlayState> expected{psPlay};
    for (int i = 0; i < 6; ++i) {
        expected.push_back(psPause);
        expected.push_back(psResume);
    }
    expected.push_back(psStop);
    EXPECT_EQ(States(), expected);
}

TEST(EventRing, KeepsEveryStateEventAndMergesPositionsOnly)
{
    TEventRing ring;
    auto position = [](int64_t pts) {
        TPlayerEvent e;
        e.Kind = TPlayerEventKind::Position;
        e.Position = pts;
        return e;
    };
    auto state = [](TPlayState s) {
        TPlayerEvent e;
        e.Kind = TPlayerEventKind::State;
        e.State = s;
        return e;
    };
    EXPECT_TRUE(ring.Push(state(psPlay)));  // idle: the producer arranges a drain
    EXPECT_FALSE(ring.Push(state(psEnd)));  // a drain is on its way
    for (int i = 0; i < 30; ++i) ring.Push(i % 3 ? position(i) : state(psPause));
    std::vector<TPlayerEvent> events;
    while (auto e = ring.Take()) events.push_back(*e);
    const auto states = std::count_if(events.begin(), events.end(),
                                      [](const TPlayerEvent& e) { return e.Kind == TPlayerEventKind::State; });
    EXPECT_EQ(states, 2 + 10);
    EXPECT_EQ(events[0].State, psPlay);
    EXPECT_EQ(events[1].State, psEnd);
    EXPECT_EQ(events.back().Position, 29);
    // Taken empty: idle again.
    EXPECT_TRUE(ring.Push(position(1)));
}

// A hook that asks the player about itself while the test stops and opens it
// again and again: no getter may wait for the teardown.
TEST_F(PlayerTest, AHookMayUseTheGettersWhileThePlaybackIsTornDown)
{
    std::atomic<int> calls{0};
    player->SetOnHook([&](TCustomPlayer* sender, BgrPicture&, int64_t) {
        ++calls;
        (void)sender->Paused();
        (void)sender->Statistics();
        (void)sender->CurrentPTS();
        (void)sender->LastErrMsg();
        sender->Seek(kSeekAny, false, 0);
        std::this_thread::sleep_for(2ms);  // keep the hook busy while the test stops
    });
    player->SetHook(true);
    const std::string clip = ClipPath(PlayerClip::Short);
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(player->Open(clip, &sink, false)) << player->LastErrMsg();
        RunUntil([&] { return calls.load() > 0; }, 2s);
        const auto start = std::chrono::steady_clock::now();
        player->Stop(true);
        EXPECT_LT(std::chrono::steady_clock::now() - start, TCustomPlayer::kStopWait) << i;
        EXPECT_FALSE(player->Playing());
    }
    EXPECT_GT(calls.load(), 0);
}

// The handlers are replaced and cleared from the test thread while the
// playback threads call them; a cleared handler is never called again.
TEST_F(PlayerTest, HandlersMayBeReplacedWhilePlaying)
{
    player->SetHook(true);
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    std::atomic<int> hooks{0}, positions{0};
    for (int i = 0; i < 40; ++i) {
        player->SetOnHook([&](TCustomPlayer*, BgrPicture&, int64_t) { ++hooks; });
        player->SetOnPosition([&](TCustomPlayer*, int64_t) { ++positions; });
        RunUntil([] { return false; }, 5ms);
        if (i % 2) player->ClearHandlers();
    }
    // The loop ends cleared; on a loaded machine the playback may not have
    // reached its first picture yet, so the handlers are set once more.
    player->SetOnHook([&](TCustomPlayer*, BgrPicture&, int64_t) { ++hooks; });
    player->SetOnPosition([&](TCustomPlayer*, int64_t) { ++positions; });
    ASSERT_TRUE(RunUntil([&] { return hooks > 0 && positions > 0; }, 5s));
    player->ClearHandlers();
    const int before = positions.load();
    RunUntil([] { return false; }, 200ms);
    EXPECT_EQ(positions.load(), before);
    player->Stop(true);
}

TEST_F(PlayerTest, AThrowingHandlerCostsOnlyItsOwnCall)
{
    std::atomic<int> positions{0};
    player->SetOnPosition([&](TCustomPlayer*, int64_t) {
        ++positions;
        throw std::runtime_error("handler failure");
    });
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Short), &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 5s));
    EXPECT_GT(positions.load(), 1);
    player->Stop(true);
    EXPECT_TRUE(WaitState(psStop));
}

// A second open while the first is still on its way (a double click on Play)
// plays the second file once; the first leaves no playback behind.
TEST_F(PlayerTest, ASecondOpenReplacesOneStillOpening)
{
    std::atomic<int> opened{0};
    player->SetOnFileOpen([&](TCustomPlayer*, int64_t, int, int, int&, int&) { ++opened; });
    ASSERT_TRUE(player->BeginOpen(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(player->BeginOpen(ClipPath(PlayerClip::Short), &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 5s));
    EXPECT_LE(player->CurrentPTS(), 500000);  // the short clip's end, not the long one's
    player->Stop(true);
    ASSERT_TRUE(WaitState(psStop));
    EXPECT_GE(opened.load(), 1);
    const auto states = States();
    EXPECT_EQ(states.back(), psStop);
}

TEST_F(PlayerTest, AFileThatCannotOpenRaisesTheErrorEvent)
{
    std::string message;
    player->SetOnError([&](TCustomPlayer*, const std::string& text) { message = text; });
    TempDir dir;
    const std::string bad = dir.file("not-a-video.mp4");
    std::ofstream(bad) << "this is text, not a video";
    ASSERT_TRUE(player->BeginOpen(bad, &sink, false));
    ASSERT_TRUE(RunUntil([&] { return !message.empty(); }, 5s));
    EXPECT_NE(message.find("not-a-video.mp4"), std::string::npos) << message;
    EXPECT_EQ(player->LastErrMsg(), message);
    EXPECT_FALSE(player->Playing());
    EXPECT_TRUE(States().empty());  // nothing played: no state to report
}

}  // namespace
}  // namespace quorvia::test
