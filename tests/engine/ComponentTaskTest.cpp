// The engine component's tasks and outputs, its properties, and on which
// thread each event arrives.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <atomic>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "ComponentTestSupport.h"
#include "app/BgrPicture.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// Both inputs must fail the same way: the path that does not exist and the TextAsMp4 fixture. Each
// returns -1, leaves a reason in LastErrMsg and keeps the task list empty, so a failed open adds
// no half-made task.
TEST(ComponentTask, AddTaskWithAFileThatCannotBeOpenedAddsNothing)
{
    LoadEngine();
    TFFmpegVCL c;
    for (const std::string& file : {std::string("/nonexistent/none.mp4"), FixturePath(Fixture::TextAsMp4)}) {
        EXPECT_EQ(c.AddTask(file), -1) << file;
        EXPECT_FALSE(c.LastErrMsg().empty()) << file;
        EXPECT_EQ(c.TasksCount(), 0) << file;
    }
}

// The first record is passed as InitInputOptions leaves it, and afterwards its FileName must equal
// the argument. The second record already names a missing file, yet the call still succeeds with
// index 1. So the argument, not the record's name, is what gets opened, and a name already set is
// kept.
TEST(ComponentTask, AddTaskOpensItsArgumentAndFillsOnlyAnEmptyRecordName)
{
    LoadEngine();
    TFFmpegVCL c;
    const std::string in = FixturePath(Fixture::Mp4);
    TInputOptions empty;
    InitInputOptions(empty);
    EXPECT_EQ(c.AddTask(in, &empty), 0) << c.LastErrMsg();
    EXPECT_EQ(empty.FileName, in);

    TInputOptions other;
    InitInputOptions(other);
    other.FileName = "/nonexistent/other.mp4";
    EXPECT_EQ(c.AddTask(in, &other), 1) << c.LastErrMsg();
    EXPECT_EQ(other.FileName, "/nonexistent/other.mp4");
}

// Task 0 takes twenty outputs. The twenty-first returns false with the limit message and creates
// no file. A task index with no task throws std::out_of_range instead of returning false.
TEST(ComponentTask, TheTwentyFirstOutputFails)
{
    LoadEngine();
    TempDir dir;
    TFFmpegVCL c;
    ASSERT_EQ(c.AddTask(FixturePath(Fixture::Mp4)), 0);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(c.SetOutputFile(0, dir.file("out" + std::to_string(i) + ".mp4"))) << i << c.LastErrMsg();
    EXPECT_FALSE(c.SetOutputFile(0, dir.file("out20.mp4")));
    EXPECT_EQ(c.LastErrMsg(), "max output files 20 reached");
    EXPECT_FALSE(fs::exists(dir.file("out20.mp4")));
    EXPECT_THROW(c.SetOutputFile(1, dir.file("x.mp4")), std::out_of_range);
}

// Each pair is the value set and the value read back. Anything below 100, negatives included,
// reads as 100, while 100 and above are kept. A fresh component reads 500 before any set.
TEST(ComponentTask, ProgressIntervalIsAtLeastAHundredMilliseconds)
{
    const struct {
        int Set, Read;
    } cases[] = {{50, 100}, {-5, 100}, {100, 100}, {101, 101}, {250, 250}};
    TFFmpegVCL c;
    EXPECT_EQ(c.ProgressInterval(), 500);
    for (const auto& k : cases) {
        c.SetProgressInterval(k.Set);
        EXPECT_EQ(c.ProgressInterval(), k.Read) << k.Set;
    }
}

// TaskProbe(task, input) gives the prober of one input of a task. An input index with no input
// gives null, and a task index with no task throws out_of_range.
TEST(ComponentTask, TaskProbeIsAttachedToTheFirstInputUntilTheTaskEnds)
{
    LoadEngine();
    TempDir dir;
    TRecordingComponent c;
    AddCheapTask(c, FixturePath(Fixture::Mp4), dir.file("a.mp4"));
    TAVProbe* probe = c.TaskProbe(0, 0);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->VideoStreamCount(), 1);
    EXPECT_EQ(probe->AudioStreamCount(), 1);
    EXPECT_EQ(c.TaskProbe(0, 1), nullptr);
    EXPECT_THROW(c.TaskProbe(1, 0), std::out_of_range);

    // After the run, a StreamCount of -1 on the same prober shows it no longer holds the closed
    // input.
    c.StartTask(1);
    ASSERT_TRUE(c.WaitFinal());
    // The input is closed after the run; the prober lets go of it too.
    EXPECT_EQ(c.TaskProbe(0, 0)->StreamCount(), -1);
}

// A further input of a task: a file that cannot be opened is refused with
// the reason; the sound generator (bound from the device library on first
// use) gives a silent track to pictures without sound, cut where they end.
TEST(ComponentTask, AddInputOpensAFurtherInputOfTheTask)
{
    LoadEngine();
    TempDir dir;
    TRecordingComponent c;
    // The task's first input is a one-second mpeg4 file built from the lavfi test source with no
    // sound track, so any sound must come from the second input.
    const std::string pictures = CachedFixture(
        "component-pictures.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v mpeg4 -q:v 5");
    ASSERT_EQ(c.AddTask(pictures), 0) << c.LastErrMsg();
    // The refusal message must name the file that failed, not only say that opening failed.
    EXPECT_FALSE(c.AddInput(0, "/nonexistent/none.wav"));
    EXPECT_NE(c.LastErrMsg().find("none.wav"), std::string::npos) << c.LastErrMsg();
    EXPECT_THROW(c.AddInput(1, pictures), std::out_of_range);

    TInputOptions silence;
    InitInputOptions(silence);
    silence.FileFormat = "lavfi";
    // With FileFormat set to lavfi, the argument is read as a filter description: a 22050 Hz mono
    // null source. As with AddTask, the record's FileName is filled with it.
    ASSERT_TRUE(c.AddInput(0, "anullsrc=r=22050:cl=mono", &silence)) << c.LastErrMsg();
    EXPECT_EQ(silence.FileName, "anullsrc=r=22050:cl=mono");
    ASSERT_NE(c.TaskProbe(0, 1), nullptr);
    EXPECT_EQ(c.TaskProbe(0, 1)->AudioStreamCount(), 1);

    TOutputOptions o;
    InitOutputOptions(o);
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "aac";
    // shortest=1 ends the output with its shortest stream, so the endless silent track is cut
    // where the one-second pictures end. The probe below expects two streams and a duration within
    // 0.1 s of 1.0.
    o.ExtOptions = "shortest=1";
    const std::string out = dir.file("both.mp4");
    ASSERT_TRUE(c.SetOutputFile(0, out, &o)) << c.LastErrMsg();
    c.StartTask(1);
    ASSERT_TRUE(c.WaitFinal());
    const QJsonObject probe = Probe(out);
    ASSERT_EQ(probe["streams"].toArray().size(), 2);
    const double length = probe["format"].toObject()["duration"].toString().toDouble();
    EXPECT_NEAR(length, 1.0, 0.1);
}

// SetOutputFile creates the file at once, as the exists check shows, but the encoder is opened
// only when the run starts. The failed start must then report an exception, not finished, and
// remove the file it left empty.
TEST(ComponentTask, AnOutputLeftEmptyByAFailedSetUpIsDeleted)
{
    LoadEngine();
    TempDir dir;
    TRecordingComponent c;
    const std::string out = dir.file("bad.avi");
    ASSERT_EQ(c.AddTask(FixturePath(Fixture::Mp4)), 0);
    // The H.263 encoder refuses 320x240 when it is opened.
    TOutputOptions o;
    InitOutputOptions(o);
    o.VideoCodec = "h263";
    o.DisableAudio = true;
    ASSERT_TRUE(c.SetOutputFile(0, out, &o)) << c.LastErrMsg();
    ASSERT_TRUE(fs::exists(out));
    c.StartTask(1);
    ASSERT_TRUE(c.WaitFinal());
    const TTerminateInfo info = c.TerminateOf(0);
    EXPECT_TRUE(info.Exception);
    EXPECT_FALSE(info.Finished);
    EXPECT_FALSE(info.ExceptionMsg.empty());
    EXPECT_FALSE(fs::exists(out));
}

// Progress comes only once a video frame was encoded.
TEST(ComponentTask, AVideoTaskReportsNoProgressBeforeItsFirstFrame)
{
    LoadEngine();
    TempDir dir;
    TRecordingComponent c;
    c.SetProgressInterval(100);
    std::mutex m;
    std::vector<int> frames;  // FrameNumber of each report; 0 marks the first hook frame
    c.SetOnCustomHook([&](TCustomFFmpegVCL&, PHookInfo info) {
        // Frame numbers start at 1, so the marker 0 goes in at the first hook frame. The 8 ms
        // sleep per frame stretches the run across several 100 ms intervals, so reports arrive
        // during it.
        if (info->FrameNumber == 1) {
            std::lock_guard<std::mutex> lock(m);
            frames.push_back(0);
        }
        std::this_thread::sleep_for(8ms);
    });
    c.SetOnProgress([&](TCustomFFmpegVCL&, PProgressInfo info) {
        std::lock_guard<std::mutex> lock(m);
        frames.push_back(info->FrameNumber);
    });
    AddCheapTask(c, FixturePath(Fixture::Mp4), dir.file("a.mp4"), true);
    c.StartTask(1);
    ASSERT_TRUE(c.WaitFinal());
    std::lock_guard<std::mutex> lock(m);
    // At least three entries: the marker, one report during the run and the final one. The last
    // report must name frame 50, the clip's whole frame count.
    ASSERT_GE(frames.size(), 3u) << "expected reports during the run and a final one";
    EXPECT_EQ(frames.front(), 0) << "a report came before the first frame";
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i], 1);
    EXPECT_EQ(frames.back(), 50);
}

TEST(ComponentTask, AVideoTaskThatNeverGetsAFrameSendsNoProgressButItsEnd)
{
    LoadEngine();
    TempDir dir;
    TRecordingComponent c;
    std::atomic<int> reports{0};
    c.SetOnProgress([&](TCustomFFmpegVCL&, PProgressInfo) { ++reports; });
    TInputOptions in;
    InitInputOptions(in);
    ASSERT_EQ(c.AddTask(FixturePath(Fixture::Mp4), &in), 0) << c.LastErrMsg();
    TOutputOptions o = CheapOutput();
    // Past the end of the 2 s clip: every frame is dropped (an input start
    // that far is refused when the input is opened).
    o.StartTime = 10 * 1000000LL;
    ASSERT_TRUE(c.SetOutputFile(0, dir.file("a.mp4"), &o)) << c.LastErrMsg();
    c.StartTask(1);
    ASSERT_TRUE(c.WaitFinal());
    // The final event has already come, so the task's own terminate must be recorded by now. A
    // report count of zero shows the task ended without any progress report.
    EXPECT_TRUE(c.WaitFor(TRunEvent::Terminate, 0));
    EXPECT_EQ(reports, 0);
}

// Progress and preview on the user-interface thread, the hook on the worker,
// terminate events on threads of their own.
TEST(ComponentTask, EachEventArrivesOnItsThread)
{
    LoadEngine();
    TempDir dir;
    auto ui = std::make_shared<TQueueDispatcher>();
    // Runs once with events sent to the dispatcher's thread and once without, each time with a new
    // component over the same dispatcher.
    for (const bool toUi : {true, false}) {
        TRecordingComponent c;
        c.SetDispatcher(ui);
        c.SetTriggerEventInMainThread(toUi);
        c.SetPreviewBitmap(true);
        std::mutex m;
        std::set<std::thread::id> hook, progress, preview;
        bool progressOnUi = true, previewOnUi = true;
        // -2 is no task index and not the final event's -1, so a preview handler that never ran
        // fails the check at the end.
        int previewTask = -2;
        bool previewBitmap = false;
        c.SetOnCustomHook([&](TCustomFFmpegVCL&, PHookInfo info) {
            std::lock_guard<std::mutex> lock(m);
            hook.insert(std::this_thread::get_id());
            EXPECT_EQ(info->TaskIndex, 0);
            std::this_thread::sleep_for(3ms);
        });
        c.SetOnProgress([&](TCustomFFmpegVCL&, PProgressInfo) {
            std::lock_guard<std::mutex> lock(m);
            progress.insert(std::this_thread::get_id());
            progressOnUi = progressOnUi && ui->IsMainThread();
        });
        c.SetOnPreviewBitmap([&](TCustomFFmpegVCL&, const TPreviewInfo& info) {
            std::lock_guard<std::mutex> lock(m);
            preview.insert(std::this_thread::get_id());
            previewOnUi = previewOnUi && ui->IsMainThread();
            previewTask = info.TaskIndex;
            previewBitmap = info.Bitmap && !info.Bitmap->Empty();
        });
        AddCheapTask(c, FixturePath(Fixture::Mp4), dir.file(toUi ? "a.mp4" : "b.mp4"), true);
        c.StartTask(1);
        ASSERT_TRUE(c.WaitFinal());

        std::lock_guard<std::mutex> lock(m);
        // The hooks run on the task's hook thread, beside its worker.
        ASSERT_EQ(hook.size(), 1u);
        const std::thread::id hookThread = *hook.begin();
        EXPECT_NE(hookThread, std::this_thread::get_id());
        ASSERT_EQ(progress.size(), 1u);
        ASSERT_EQ(preview.size(), 1u);
        if (toUi) {
            EXPECT_TRUE(progressOnUi);
            EXPECT_TRUE(previewOnUi);
        } else {
            // Without dispatch, progress runs on one worker that is neither the test's thread nor
            // the hook thread. Preview arrives on that same worker, and terminate events must come
            // on other threads.
            const std::thread::id worker = *progress.begin();
            EXPECT_NE(worker, std::this_thread::get_id());
            EXPECT_NE(worker, hookThread);
            EXPECT_EQ(*preview.begin(), worker);
            for (const auto& id : c.TerminateThreads()) EXPECT_NE(id, worker);
        }
        EXPECT_EQ(previewTask, 0);
        EXPECT_TRUE(previewBitmap);
        // In both modes, terminate events never run on the hook thread or on the test's thread.
        for (const auto& id : c.TerminateThreads()) {
            EXPECT_NE(id, hookThread);
            EXPECT_NE(id, std::this_thread::get_id());
        }
    }
}

// LoadEngine is not called first, so the component must bind the libraries itself from an empty
// path. Success leaves LastErrMsg empty.
TEST(ComponentTask, LoadLibrariesBindsTheEngineLibraries)
{
    TFFmpegVCL c;
    EXPECT_TRUE(c.LoadLibraries(""));
    EXPECT_TRUE(c.LastErrMsg().empty());
}

}  // namespace
}  // namespace quorvia::test
