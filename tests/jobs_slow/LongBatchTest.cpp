// 200 tiny jobs in one run of the batch driver, as the desktop program and
// quorvia-batch drive it: memory stays flat from the 10th job on, and the
// run leaves no thread and no open file behind. Prints the figures
// (bench/long_batch.sh shows them too).
#include <gtest/gtest.h>

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/FFmpegVCL.h"
#include "jobs/BatchDriver.h"
#include "jobs/CallQueueDispatcher.h"
#include "jobs/JobAdding.h"
#include "jobs/JobsTestSupport.h"
#include "jobs/ProfileMatrix.h"
#include "profiles/FormatProfile.h"
#include "profiles/ProfileDefaults.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kJobs = 200;
constexpr int kEarly = 10;
// Far above what a steady run adds (allocator noise), far below what a
// leak of a frame or a codec context per job would add over 190 jobs.
constexpr long kGrowthBoundKb = 16 * 1024;

size_t Entries(const char* folder)
{
    std::error_code ec;
    size_t n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// Resident memory once the allocator has handed its free pages back, so
// that what is measured is what the run holds, not where glibc's per-thread
// arenas happen to stand.
long ResidentKb()
{
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

class LongBatch : public TJobsTestBase {};

TEST_F(LongBatch, TwoHundredShortJobsKeepMemoryFlatAndLeaveNothingBehind)
{
    const std::string clip = CachedFixture("tiny-64x48.mp4",
                                           "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.2 "
                                           "-f lavfi -i sine=duration=0.2 -c:v mpeg4 -c:a aac -shortest");
    std::vector<std::string> sources;
    fs::create_directories(dir.file("src"));
    for (int k = 0; k < kJobs; ++k) {
        sources.push_back(dir.file("src/clip" + std::to_string(k) + ".mp4"));
        fs::copy_file(clip, sources.back());
    }
    const size_t threadsAtStart = Entries("/proc/self/task");
    const size_t fdsAtStart = Entries("/proc/self/fd");

    // The shipped profile 1 (H.264 + AAC in MP4) at its default choices.
    TFormatProfileStore store(matrix::ShippedFormatIni(), dir.file("settings.ini"));
    TIniFile& ini = store.SettingsIni();
    ini.WriteInteger("settings", "FormatCode", 1);
    ini.WriteString("settings", "OutPutDir", Folder("out"));
    StoreDefaultChoices(store, 1);

    size_t threadsBefore = 0, fdsBefore = 0;
    long early = -1, late = -1;
    {
        TFFmpegVCL engine;
        TJobList list;
        TRecordingPrompts prompts;
        TRecordingView view;
        TRecordingShell shell;
        TRecordingShutdown shutdown;
        auto dispatcher = std::make_shared<TCallQueueDispatcher>();
        const TAddFilesResult added = AddFiles(list, engine, sources, ini, store.FormatIni(), prompts);
        ASSERT_TRUE(added.LibrariesLoaded) << engine.LastErrMsg();
        ASSERT_EQ(list.Count(), kJobs);
        TBatchDriver driver({engine, list, ini, store.FormatIni(), prompts, view, shell, shutdown, dispatcher});
        int ended = 0, failed = 0;
        driver.SetOnTaskEnd([&](int, const TTerminateInfo& info) {
            if (!info.Finished || info.Exception) ++failed;
            ++ended;
            if (ended == kEarly) early = ResidentKb();
            if (ended == kJobs) late = ResidentKb();
        });
        threadsBefore = Entries("/proc/self/task");
        fdsBefore = Entries("/proc/self/fd");

        ASSERT_TRUE(driver.Start(1));
        ASSERT_TRUE(dispatcher->RunUntil([&] { return !driver.Running(); }, 600s));
        EXPECT_EQ(ended, kJobs);
        EXPECT_EQ(failed, 0);
        // What stays after a run is the component's one event thread (it
        // goes with the component, checked below), never one per job.
        const size_t kEventThread = 1;
        dispatcher->RunUntil([&] { return Entries("/proc/self/task") <= threadsBefore + kEventThread; }, 10s);
        const size_t threadsAfter = Entries("/proc/self/task");
        const size_t fdsAfter = Entries("/proc/self/fd");
        std::cout << "long batch of " << kJobs << " jobs: RSS after " << kEarly << " jobs " << early
                  << " kB, after " << kJobs << " jobs " << late << " kB; threads " << threadsBefore << " -> "
                  << threadsAfter << "; open files " << fdsBefore << " -> " << fdsAfter << std::endl;
        EXPECT_LE(threadsAfter, threadsBefore + kEventThread);
        EXPECT_EQ(fdsAfter, fdsBefore);
        EXPECT_LT(late - early, kGrowthBoundKb);
        EXPECT_GT(Probe(driver.Outputs().back())["streams"].toArray().size(), 1) << driver.Outputs().back();
    }
    EXPECT_EQ(Entries("/proc/self/task"), threadsAtStart);
    EXPECT_EQ(Entries("/proc/self/fd"), fdsAtStart);
}

}  // namespace
}  // namespace quorvia::test
