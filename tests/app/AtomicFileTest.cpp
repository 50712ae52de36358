// Whole-file writes: the new text replaces the old in one step, and a write
// that fails on the way leaves the old file as it was and no temporary.
#include "app/AtomicFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

using namespace quorvia;
using namespace quorvia::test;
namespace fs = std::filesystem;

namespace {

size_t FilesIn(const fs::path& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

TEST(AtomicFile, ReplacesTheWholeFile)
{
    TempDir dir;
    const std::string file = dir.file("list.ini");
    ASSERT_TRUE(WriteFileAtomically(file, std::string(5000, 'a')));
    ASSERT_TRUE(WriteFileAtomically(file, "short\n"));
    EXPECT_EQ(FileText(file), "short\n");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// A file size limit makes the write itself fail half way (also as root).
TEST(AtomicFile, AFailedWriteLeavesTheOldFileIntact)
{
    TempDir dir;
    const std::string file = dir.file("list.ini");
    ASSERT_TRUE(WriteFileAtomically(file, "old text\n"));

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = WriteFileAtomically(file, std::string(100000, 'x'), &error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error.rfind("write: ", 0), 0u) << error;
    EXPECT_EQ(FileText(file), "old text\n");
    EXPECT_EQ(FilesIn(dir.path()), 1u);  // no temporary left behind
}

TEST(AtomicFile, AMissingFolderIsReportedAndNothingIsCreated)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir.file("gone/list.ini"), "text", &error));
    EXPECT_EQ(error.rfind("create: ", 0), 0u) << error;
    EXPECT_EQ(FilesIn(dir.path()), 0u);
}

}  // namespace
