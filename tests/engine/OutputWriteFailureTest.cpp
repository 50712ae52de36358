// Outputs that cannot be written to the end: the run fails with the file's
// name and the system's reason, and no partial file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TranscodeTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

TEST(OutputWriteFailure, FileSizeLimitFailsTheRunAndRemovesThePartialFile)
{
    const struct {
        const char* Name;
        const char* Options;
    } cases[] = {
        {"encoded.mp4", "vcodec=mpeg4\nacodec=aac"},   // fails in the packet loop
        {"copied.mkv", "vcodec=copy\nacodec=copy"},    // stream copy
        {"encoded.avi", "vcodec=mpeg4\nb=2000000\nacodec=mp2"},
    };
    const std::string source = FixturePath(Fixture::Mp4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string out = dir.file(c.Name);
        TJobResult r;
        {
            TFileSizeLimit limit(16 * 1024);
            r = RunJob(Job(source, out, c.Options));
        }
        ASSERT_TRUE(r.Created) << r.CreateError;
        EXPECT_FALSE(r.Finished);
        EXPECT_TRUE(r.ErrorOccurred);
        EXPECT_EQ(r.ErrorMessage, out + ": File too large");
        EXPECT_FALSE(fs::exists(out));
        // Without the limit the same job converts into the same folder.
        const TJobResult again = RunJob(Job(source, out, c.Options));
        EXPECT_TRUE(again.Finished) << again.ErrorMessage;
        EXPECT_TRUE(DecodesCleanly(out));
    }
}

// The folder removed during the run (writes then go to a file nobody can
// reach). When a file of the same name appears again (the folder made anew),
// that file is someone else's and stays.
TEST(OutputWriteFailure, FolderRemovedDuringTheRun)
{
    for (bool madeAgain : {false, true}) {
        SCOPED_TRACE(madeAgain ? "made again" : "removed");
        TempDir dir;
        const std::string folder = dir.file("out");
        fs::create_directories(folder);
        const std::string out = folder + "/clip.mp4";
        bool removed = false;
        const TJobResult r =
            RunJob(Job(FixturePath(Fixture::Mp4), out, "vcodec=mpeg4\nacodec=aac", [&](TCustomFFmpeg& task) {
                task.Control().ReportInterval = 0;
                task.Control().OnProgress = [&](TCustomFFmpeg&, const TProgressInfo&) {
                    if (removed) return;
                    removed = true;
                    fs::remove_all(folder);
                    if (!madeAgain) return;
                    fs::create_directories(folder);
                    std::ofstream(out) << "someone else's";
                };
            }));
        ASSERT_TRUE(r.Created) << r.CreateError;
        ASSERT_TRUE(removed);
        EXPECT_FALSE(r.Finished);
        EXPECT_EQ(r.ErrorMessage, out + ": No such file or directory");
        std::error_code ec;
        EXPECT_EQ(fs::file_size(out, ec), madeAgain ? 14u : static_cast<uintmax_t>(-1));
    }
}

}  // namespace
}  // namespace quorvia::test
