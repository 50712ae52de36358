// One task on its worker thread: start, the pause gate, stop, the end
// announcement and the worker's priority.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

#include "ComponentTestSupport.h"
#include "TranscodeTestSupport.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

// A task with its input opened and one output created; its end is noted.
struct TTask {
    TFFmpeg task;
    TLatch ended;
    std::atomic<int> frames{0};
    std::thread::id endThread;

    TTask(const std::string& in, const std::string& out, const std::string& outputOptions)
    {
        LoadEngine();
        Prepare(in, out, outputOptions);
        task.Control().OnTerminate = [this](TCustomFFmpeg&) {
            endThread = std::this_thread::get_id();
            ended.Open();
        };
    }
    // Opens the input and creates the output (again after a Reset).
    void Prepare(const std::string& in, const std::string& out, const std::string& outputOptions)
    {
        TInputOptions i;
        InitInputOptions(i);
        ApplyInputOptions(task, i);
        EXPECT_TRUE(task.OpenInput(in)) << task.LastError();
        if (!out.empty()) {
            TOutputOptions o;
            InitOutputOptions(o);
            o.ExtOptions = outputOptions;
            EXPECT_TRUE(ApplyOutputOptions(task, o, out, [&](const std::string& name) {
                return task.OpenOutput(name, false) >= 0;
            })) << task.LastError();
        }
    }
    // Counts frames, each taking `delay`.
    void SlowFrames(std::chrono::milliseconds delay)
    {
        task.Control().OnHook = [this, delay](TCustomFFmpeg&, THookInfo&) {
            ++frames;
            std::this_thread::sleep_for(delay);
        };
    }
};

constexpr const char* kCheap = "vcodec=mpeg4\ns=160x120\nan=1";

TEST(TaskThread, APausedWorkerStandsStillAtItsGateAndResumesWhereItWas)
{
    TempDir dir;
    TTask t(FixturePath(Fixture::Mp4), dir.file("a.mp4"), kCheap);
    t.SlowFrames(5ms);
    ASSERT_NE(t.task.Start(true), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return t.frames > 0; }));
    t.task.Pause();
    ASSERT_TRUE(t.task.Gate().WaitHolding(5s));
    const int held = t.frames;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(t.frames, held);
    EXPECT_TRUE(t.task.Gate().Holding());

    t.task.Resume();
    ASSERT_TRUE(t.ended.Wait());
    EXPECT_TRUE(t.task.Control().Finished);
    EXPECT_FALSE(t.task.Control().ErrorOccurred) << t.task.Control().ExceptionMsg;
    EXPECT_EQ(t.frames, 50);
    EXPECT_NE(t.endThread, std::this_thread::get_id());
}

// Its own worker cannot be joined from inside it: a reset from the task's
// own end is refused (it used to free the thread object under the running
// thread); from another thread it works and the task runs again.
TEST(TaskThread, AResetFromTheTasksOwnEndIsRefusedAndALaterOneWorks)
{
    TempDir dir;
    TTask t(FixturePath(Fixture::Mp4), dir.file("a.mp4"), kCheap);
    std::string refused;
    t.task.Control().OnTerminate = [&](TCustomFFmpeg& task) {
        try {
            task.Reset();
        } catch (const std::logic_error& e) {
            refused = e.what();
        }
        t.ended.Open();
    };
    ASSERT_NE(t.task.Start(true), nullptr);
    ASSERT_TRUE(t.ended.Wait());
    EXPECT_EQ(refused, "A task cannot be reset from its own thread.");

    t.task.Reset();
    t.ended.Reset();
    t.task.Control().OnTerminate = [&](TCustomFFmpeg&) { t.ended.Open(); };
    t.Prepare(FixturePath(Fixture::Mp4), dir.file("b.mp4"), kCheap);
    ASSERT_NE(t.task.Start(true), nullptr);
    ASSERT_TRUE(t.ended.Wait());
    EXPECT_TRUE(t.task.Control().Finished) << t.task.Control().ExceptionMsg;
}

// A stop of several running tasks asks all of them before it waits for any,
// so they drain together: the first task's end waits for the second one's
// stop request, which a one-by-one stop would only send after that end.
TEST(TaskThread, StopAllAsksEveryTaskBeforeWaitingForAny)
{
    TempDir dir;
    auto a = std::make_shared<TTask>(FixturePath(Fixture::Mp4), dir.file("a.mp4"), kCheap);
    auto b = std::make_shared<TTask>(FixturePath(Fixture::Mp4), dir.file("b.mp4"), kCheap);
    TFFmpegList list;
    list.Add(TFFmpegList::TTaskPtr(a, &a->task));
    list.Add(TFFmpegList::TTaskPtr(b, &b->task));
    std::atomic<bool> askedBeforeFirstEnd{false};
    a->task.Control().OnTerminate = [&](TCustomFFmpeg&) {
        askedBeforeFirstEnd = WaitUntil([&] { return b->task.Control().StopRequested.load(); }, 5s);
        a->ended.Open();
    };
    // Both stand at their first safe point.
    for (TTask* t : {a.get(), b.get()}) {
        t->task.Gate().Pause();
        ASSERT_NE(t->task.Start(true), nullptr);
    }
    for (TTask* t : {a.get(), b.get()}) ASSERT_TRUE(t->task.Gate().WaitHolding(20s));

    list.StopAll(true);
    EXPECT_TRUE(askedBeforeFirstEnd);
    for (TTask* t : {a.get(), b.get()}) {
        EXPECT_TRUE(t->ended.IsOpen());
        EXPECT_FALSE(t->task.Control().Finished);
    }
}

TEST(TaskThread, StoppingAPausedTaskLetsItEndNotFinished)
{
    TempDir dir;
    TTask t(FixturePath(Fixture::Mp4), dir.file("a.mp4"), kCheap);
    t.SlowFrames(5ms);
    t.task.Start(true);
    ASSERT_TRUE(WaitUntil([&] { return t.frames > 0; }));
    t.task.Pause();
    ASSERT_TRUE(t.task.Gate().WaitHolding(5s));
    t.task.Stop(true);
    EXPECT_TRUE(t.ended.IsOpen()) << "Stop with wait returned before the end";
    EXPECT_FALSE(t.task.Control().Finished);
    EXPECT_FALSE(t.task.Control().ErrorOccurred) << t.task.Control().ExceptionMsg;
    EXPECT_TRUE(DecodesCleanly(dir.file("a.mp4")));
}

TEST(TaskThread, StartingTwiceDoesNothingTheSecondTime)
{
    TempDir dir;
    TTask t(FixturePath(Fixture::Mp4), dir.file("a.mp4"), kCheap);
    ASSERT_NE(t.task.Start(true), nullptr);
    EXPECT_EQ(t.task.Start(true), nullptr);
    ASSERT_TRUE(t.ended.Wait());
    t.task.Stop(true);
    EXPECT_EQ(t.task.Start(true), nullptr);
    EXPECT_EQ(t.task.Start(false), nullptr);
    EXPECT_TRUE(t.task.Control().Finished);
}

TEST(TaskThread, ATaskWithoutOutputEndsInsideStart)
{
    TTask t(FixturePath(Fixture::Mp4), "", "");
    EXPECT_EQ(t.task.Start(true), nullptr);
    ASSERT_TRUE(t.ended.IsOpen());
    EXPECT_EQ(t.endThread, std::this_thread::get_id());
    EXPECT_TRUE(t.task.Control().ErrorOccurred);
    EXPECT_EQ(t.task.Control().ExceptionMsg, "At least one output file must be specified");
    EXPECT_FALSE(t.task.Control().Finished);
    EXPECT_TRUE(t.task.Control().Terminated);
}

TEST(TaskThread, ANeverStartedTaskIsAnnouncedOnAThreadOfItsOwn)
{
    TempDir dir;
    TTask t(FixturePath(Fixture::Mp4), dir.file("a.mp4"), kCheap);
    t.task.StopOrTerminate(true);
    ASSERT_TRUE(t.ended.IsOpen());
    EXPECT_NE(t.endThread, std::this_thread::get_id());
    EXPECT_FALSE(t.task.Control().Finished);
    EXPECT_FALSE(t.task.Control().ErrorOccurred);
    // Announced once: neither a start nor a second stop announces it again.
    EXPECT_EQ(t.task.Start(true), nullptr);
    t.ended.Reset();
    t.task.StopOrTerminate(true);
    EXPECT_FALSE(t.ended.IsOpen());
}

TEST(TaskThread, AStopWithWaitOnTheWorkerDoesNotWaitForItself)
{
    TempDir dir;
    TTask t(FixturePath(Fixture::Mp4), dir.file("a.mp4"), kCheap);
    t.task.Control().OnHook = [](TCustomFFmpeg& self, THookInfo&) { self.Stop(true); };
    t.task.Start(true);
    ASSERT_TRUE(t.ended.Wait(20s));
    EXPECT_FALSE(t.task.Control().Finished);
}

TEST(TaskThread, ResetLetsAnEndedTaskBeStartedAgain)
{
    TempDir dir;
    TTask t(FixturePath(Fixture::Mp4), "", "");
    t.task.Start(true);
    ASSERT_TRUE(t.task.Control().Terminated);
    t.task.Reset();
    EXPECT_FALSE(t.task.Control().Terminated);
    EXPECT_FALSE(t.task.Control().ErrorOccurred);
    EXPECT_TRUE(t.task.OpenInput(FixturePath(Fixture::Mp4)));
    EXPECT_GE(t.task.OpenOutput(dir.file("b.mp4"), false), 0) << t.task.LastError();
    t.ended.Reset();
    ASSERT_NE(t.task.Start(true), nullptr);
    ASSERT_TRUE(t.ended.Wait());
    EXPECT_TRUE(t.task.Control().Finished) << t.task.Control().ExceptionMsg;
}

TEST(TaskThread, TheWorkerRunsAtTheGivenPriority)
{
    const struct {
        TThreadPriority Priority;
        int Policy, Nice;
    } cases[] = {{tpNormal, SCHED_OTHER, 0}, {tpLower, SCHED_OTHER, 5}, {tpLowest, SCHED_OTHER, 10}, {tpIdle, SCHED_IDLE, -1}};
    errno = 0;
    if (getpriority(PRIO_PROCESS, 0) != 0 || sched_getscheduler(0) != SCHED_OTHER)
        GTEST_SKIP() << "the test process does not run at normal priority";
    for (const auto& k : cases) {
        TempDir dir;
        TTask t(FixturePath(Fixture::Mp4), dir.file("a.mp4"), kCheap);
        std::atomic<int> policy{-2}, nice{-2};
        // The first picture tells; the task then stops, as an idle worker on
        // a saturated machine gets next to no time for the rest.
        t.task.Control().OnHook = [&](TCustomFFmpeg& task, THookInfo& info) {
            if (policy != -2) return;
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
            policy = sched_getscheduler(0);
            info.StopHook = true;
            task.Stop(false);
        };
        t.task.Start(true, k.Priority);
        ASSERT_TRUE(t.ended.Wait(180s));
        EXPECT_EQ(policy, k.Policy) << k.Priority;
        if (k.Nice >= 0) {
            EXPECT_EQ(nice, k.Nice) << k.Priority;
        }
    }
}

}  // namespace
}  // namespace quorvia::test
