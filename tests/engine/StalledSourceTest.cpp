// A task whose source stalls in the middle of its opening (a network share
// that hesitates) holds nothing that the user-interface thread's own media
// work needs: probing another file goes on meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "FileTestSupport.h"
#include "engine/task/CustomFFmpeg.h"
#include "media/Loader.h"
#include "probe/AVProbe.h"

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

// Unread bytes in a pipe (either end answers).
int Unread(int fd)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

TEST(StalledSource, AProbeDoesNotWaitForATaskStuckInItsOpening)
{
    ASSERT_TRUE(FFLoader().Load(EngineLibraries())) << FFLoader().LastError();
    const std::string source =
        CachedFixture("stall-late-sound.ts", "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -itsoffset 2 "
                                         "-f lavfi -i sine=duration=2 -c:v mpeg4 -b:v 2M -c:a aac -f mpegts");
    const std::string local = FixturePath(Fixture::Mp4);
    TempDir dir;
    const std::string fifo = dir.file("share.ts");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);

    // The reader: a task opening the stalled source.
    std::atomic<bool> opened{false};
    bool openedOk = false;
    TCustomFFmpeg task;
    task.SetOption("f", "mpegts");
    std::thread reader([&] {
        try {
            openedOk = task.OpenInput(fifo);
        } catch (...) {
        }
        opened = true;
    });
    // A few packets of the source (the tables and a picture or two; the sound
    // starts later, so its parameters are still missing), then the stall.
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string data = ReadFile(source);
    ASSERT_EQ(::write(fd, data.data(), 188 * 100), 188 * 100);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (Unread(fd) > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(Unread(fd), 0) << "the task never read its source";

    auto probed = std::async(std::launch::async, [&] {
        TAVProbe probe;
        return probe.LoadFile(local);
    });
    const bool inTime = probed.wait_for(20s) == std::future_status::ready;
    const bool stillOpening = !opened;
    ::close(fd);  // the end of the source: the task's opening ends
    reader.join();
    ASSERT_TRUE(inTime) << "the probe waited for the stalled task";
    EXPECT_TRUE(probed.get());
    EXPECT_TRUE(stillOpening) << "the task was not stalled while the probe ran: " << openedOk << " " << task.LastError();
}

}  // namespace
}  // namespace quorvia::test
