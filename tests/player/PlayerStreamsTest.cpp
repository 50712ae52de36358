// The player's demux and audio side on real sources: formats that start
// late or are read whole while probing, a source that fails or stalls, a
// failing audio tap, a playback without an audio device beside one with a
// device, and the sound after an exact seek.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "PlayerTestSupport.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/time.h>
}

namespace quorvia::test {
namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pictures (not audio display bitmaps) the sink has shown.
std::vector<TShown> Pictures(const TRecordingSink& sink)
{
    std::vector<TShown> out;
    for (const TShown& s : sink.Shown())
        if (!s.Bitmap) out.push_back(s);
    return out;
}

// A flag one thread raises and another waits for, with a deadline.
class TSignal {
public:
    void Raise()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            raised_ = true;
        }
        cond_.notify_all();
    }
    bool Raised()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return raised_;
    }
    bool Wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, timeout, [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool raised_ = false;
};

// The write end of a FIFO once its reader is there; -1 when stop came first.
int OpenFifoWriter(const std::string& fifo, TSignal& stop)
{
    int fd = -1;
    // Without a reader a write open fails (ENXIO): tried again.
    while (fd < 0 && !stop.Wait(10ms)) fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd;
}

// Writes into a FIFO without ever waiting long; false once stop is raised
// or the reader has gone.
bool FeedFifo(int fd, const std::string& data, size_t size, TSignal& stop)
{
    // A reader that has gone gives EPIPE rather than a signal to the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (size_t sent = 0; sent < size;) {
        pollfd wanted{fd, POLLOUT, 0};
        if (::poll(&wanted, 1, 10) <= 0) {
            if (stop.Raised()) return false;
            continue;
        }
        const ssize_t n = ::write(fd, data.data() + sent, size - sent);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// --- Picture and sound in step from the start, whatever the container ------

struct SyncCase {
    const char* name;
    PlayerClip clip;
};
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class PlayerContainerSync : public PlayerTest, public ::testing::WithParamInterface<SyncCase> {};

// MPEG-TS starts its streams at 1.4 s: the first pictures were timed and
// measured against an audio clock still at 0.
TEST_P(PlayerContainerSync, PictureAndSoundStayInStepFromTheStart)
{
    ASSERT_TRUE(player->Open(ClipPath(GetParam().clip), &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 20s));
    player->Stop(true);
    const TPlayerStatistics stats = player->Statistics();
    std::printf("%s: video to audio clock max %.1f ms, mean %.1f ms over %lld pictures\n", GetParam().name,
                stats.SyncMaxMs, stats.SyncMeanMs, static_cast<long long>(stats.SyncSamples));
    EXPECT_GT(stats.SyncSamples, 40);
    // In step within 40 ms on a quiet machine (the figure printed above); a
    // busy one shows a picture late now and then, so the bounds are looser.
    // Out of step, the first 35 pictures were 1.4 s from the sound: a maximum
    // over 1 s and a mean of about 1 s.
    EXPECT_LE(stats.SyncMaxMs, 400.0);
    EXPECT_LE(stats.SyncMeanMs, 40.0);
}

INSTANTIATE_TEST_SUITE_P(Containers, PlayerContainerSync,
                         ::testing::Values(SyncCase{"Mp4", PlayerClip::BFramesMp4},
                                           SyncCase{"Mkv", PlayerClip::BFramesMkv},
                                           SyncCase{"Ts", PlayerClip::BFramesTs}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Short clips that probing reads whole -----------------------------------

struct ShortCase {
    const char* name;
    const char* file;
    const char* codecs;
};
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class PlayerShortClip : public PlayerTest, public ::testing::WithParamInterface<ShortCase> {
protected:
    TempDir dir_;
};

// 0.5 s at 25 fps: 13 pictures (12 or 13 by the container's rounding), in
// step with the sound from the first (MPEG-TS and MPEG-PS start late).
TEST_P(PlayerShortClip, PlaysItsPicturesOnTheFirstPlay)
{
    const ShortCase& c = GetParam();
    const std::string clip = dir_.file(c.file);
    const std::string cmd = std::string("ffmpeg -nostdin -y -v error ") +
                            "-f lavfi -i testsrc2=size=160x120:rate=25:duration=0.5 "
                            "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.5 " +
                            c.codecs + " -ac 2 -shortest " + ShellQuote(clip);
    std::string out;
    ASSERT_EQ(RunCommand(cmd, &out), 0) << out;
    ASSERT_TRUE(player->Open(clip, &sink, false));
    ASSERT_TRUE(WaitState(psEnd, 10s));
    // The pictures still queued at the end are shown before the sound ends.
    RunUntil([&] { return Pictures(sink).size() >= 11; }, 3s);
    player->Stop(true);
    const TPlayerStatistics stats = player->Statistics();
    std::printf("%s: %zu pictures, video to audio clock max %.1f ms\n", c.name, Pictures(sink).size(),
                stats.SyncMaxMs);
    EXPECT_GE(Pictures(sink).size(), 11u);
    EXPECT_LE(stats.SyncMaxMs, 100.0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PlayerShortClip,
    ::testing::Values(ShortCase{"MpegTs", "short.ts", "-c:v mpeg2video -q:v 20 -c:a mp2 -b:a 64k"},
                      ShortCase{"MpegPs", "short.mpg", "-c:v mpeg2video -q:v 20 -c:a mp2 -b:a 64k"},
                      ShortCase{"Flv", "short.flv", "-c:v flv -q:v 20 -c:a aac"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A source that fails while playing ---------------------------------------

// Serves the first part of a file over loopback TCP to one client, then
// resets the connection when told (or after a deadline).
class TBreakingServer {
public:
    TBreakingServer(std::string data, size_t served) : data_(std::move(data)), served_(served)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) < 0 ||
            ::listen(listener_, 1) < 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) < 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~TBreakingServer()
    {
        Break();
        thread_.join();
        ::close(listener_);
    }
    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    void Break() { break_.Raise(); }

private:
    void Run()
    {
        pollfd wanted{listener_, POLLIN, 0};
        if (::poll(&wanted, 1, 20000) <= 0) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        for (size_t sent = 0; sent < served_;) {
            const ssize_t n = ::send(client, data_.data() + sent, served_ - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        break_.Wait(20s);
        // Closing with a zero linger time resets the connection: the reader
        // gets ECONNRESET instead of an end of file.
        linger reset{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(client);
    }

    std::string data_;
    size_t served_;
    int listener_ = -1;
    int port_ = 0;
    TSignal break_;
    std::thread thread_;
};

TEST_F(PlayerTest, AReadErrorEndsThePlaybackWithTheErrorEvent)
{
    const std::string data = ReadAll(ClipPath(PlayerClip::BFramesTs));
    ASSERT_GT(data.size(), 10000u);
    TBreakingServer server(data, data.size() * 2 / 3);
    std::mutex mutex;
    std::vector<std::string> errors;
    player->SetOnError([&](TCustomPlayer*, const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(message);
    });
    ASSERT_TRUE(player->Open(server.Url(), &sink, false)) << player->LastErrMsg();
    ASSERT_TRUE(RunUntil([&] { return !Pictures(sink).empty(); }, 10s));
    server.Break();
    EXPECT_TRUE(RunUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !errors.empty();
        },
        10s));
    EXPECT_TRUE(WaitState(psStop, 10s));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(server.Url()), std::string::npos) << errors.front();
}

// --- A source that stalls ------------------------------------------------------

struct StallCase {
    const char* name;
    double fedShare;  // of the clip written into the FIFO before it stalls; < 0: no writer at all
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class PlayerStalledFifo : public PlayerTest, public ::testing::WithParamInterface<StallCase> {
protected:
    TempDir dir_;
};

// The stop must not wait for the source: the demux thread sits in the open of
// a FIFO without a writer, or in a read that waits for data.
TEST_P(PlayerStalledFifo, StopsPromptly)
{
    const StallCase& c = GetParam();
    const std::string fifo = dir_.file("stalled.ts");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string data = ReadAll(ClipPath(PlayerClip::BFramesTs));
    TSignal stopped;
    // The writer: a part of the clip, then nothing, the FIFO kept open until
    // the player has stopped. A player that cannot stop is set free after a
    // while (the writer comes and goes) so that a failing run ends.
    std::thread writer([&] {
        int fd = -1;
        if (c.fedShare >= 0) {
            fd = OpenFifoWriter(fifo, stopped);
            if (fd >= 0) FeedFifo(fd, data, static_cast<size_t>(data.size() * c.fedShare), stopped);
        }
        if (!stopped.Wait(5s) && fd < 0) fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    });
    ASSERT_TRUE(player->BeginOpen(fifo, &sink, false));
    // Let the demux thread get into its open or read.
    RunUntil([] { return false; }, 300ms);
    const int64_t start = av_gettime_relative();
    player->Stop(true);
    player.reset();
    const double seconds = (av_gettime_relative() - start) / 1e6;
    stopped.Raise();
    writer.join();
    std::printf("%s: stop and destruction took %.3f s\n", c.name, seconds);
    EXPECT_LT(seconds, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Sources, PlayerStalledFifo,
                         ::testing::Values(StallCase{"NoWriter", -1}, StallCase{"WriterSendsNothing", 0},
                                           StallCase{"WriterStallsAfterAQuarter", 0.25}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO plays once a writer comes, and ends when the writer has gone.
TEST_F(PlayerTest, AFifoPlaysToItsEndOnceAWriterHasComeAndGone)
{
    TempDir dir;
    const std::string fifo = dir.file("late.ts");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string data = ReadAll(ClipPath(PlayerClip::BFramesTs));
    TSignal begun, finished;
    std::thread writer([&] {
        begun.Wait(10s);
        const int fd = OpenFifoWriter(fifo, finished);
        if (fd < 0) return;
        FeedFifo(fd, data, data.size(), finished);
        ::close(fd);
    });
    ASSERT_TRUE(player->BeginOpen(fifo, &sink, false));
    // No writer yet: no end of file.
    RunUntil([] { return false; }, 300ms);
    begun.Raise();
    EXPECT_TRUE(WaitState(psEnd, 20s));
    EXPECT_GE(Pictures(sink).size(), 60u);
    player->Stop(true);
    finished.Raise();
    writer.join();
}

// --- Failures on the audio thread --------------------------------------------

TEST_F(PlayerTest, AThrowingAudioTapStopsThePlaybackWithTheErrorEvent)
{
    std::mutex mutex;
    std::vector<std::string> errors;
    player->SetOnError([&](TCustomPlayer*, const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(message);
    });
    player->SetAudioTap([](const uint8_t*, int, int64_t, int, int) { throw std::runtime_error("tap broke"); });
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    EXPECT_TRUE(WaitState(psStop, 10s));
    player->SetAudioTap(nullptr);
    ASSERT_TRUE(RunUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !errors.empty();
        },
        5s));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_NE(errors.front().find("tap broke"), std::string::npos) << errors.front();
}

// --- A playback without an audio device beside one with a device ------------

class PlayerWithoutDevice : public PlayerTest {
protected:
    void SetUp() override
    {
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
            saved_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
        // The disk driver at the device's pace; its device cannot be opened
        // when its file cannot be written.
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", dir_.file("audio.raw").c_str(), 1);
        ::unsetenv("SDL_DISKAUDIODELAY");
        PlayerTest::SetUp();
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        for (const auto& [name, value] : saved_) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    TempDir dir_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(PlayerWithoutDevice, PlaysSilentlyWhileAnotherPlaybackKeepsItsDevice)
{
    std::atomic<int64_t> firstCallbacks{0};
    player->SetAudioTap([&](const uint8_t*, int, int64_t, int, int) { ++firstCallbacks; });
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::Long), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return firstCallbacks.load() > 10; }, 10s));

    // The second player's device cannot be opened.
    ::setenv("SDL_DISKAUDIOFILE", (dir_.path() / "missing" / "audio.raw").c_str(), 1);
    TFFPlayer second(dispatcher);
    TRecordingSink secondSink;
    std::atomic<int64_t> secondCallbacks{0};
    std::atomic<bool> secondEnded{false};
    second.SetOnState([&](TCustomPlayer*, TPlayState state) {
        if (state == psEnd) secondEnded = true;
    });
    second.SetAudioTap([&](const uint8_t*, int, int64_t, int, int) { ++secondCallbacks; });
    ASSERT_TRUE(second.Open(ClipPath(PlayerClip::BFramesMp4), &secondSink, false)) << second.LastErrMsg();
    const int64_t before = firstCallbacks.load();
    const int64_t start = av_gettime_relative();
    EXPECT_TRUE(RunUntil([&] { return secondEnded.load(); }, 15s));
    const double seconds = (av_gettime_relative() - start) / 1e6;
    const int64_t during = firstCallbacks.load() - before;
    second.Stop(true);
    second.SetAudioTap(nullptr);
    player->Stop(true);
    player->SetAudioTap(nullptr);
    std::printf("second playback %.2f s without a device: %lld of its callbacks, %lld of the first's\n", seconds,
                static_cast<long long>(secondCallbacks.load()), static_cast<long long>(during));
    // 44.1 kHz in blocks of 1024 frames: about 43 a second for each.
    EXPECT_GT(during, static_cast<int64_t>(seconds * 20));
    EXPECT_GT(secondCallbacks.load(), static_cast<int64_t>(seconds * 20));
    EXPECT_GE(Pictures(secondSink).size(), 60u);
    // The first playback still ran on its own device.
    EXPECT_GT(std::filesystem::file_size(dir_.file("audio.raw")), 44100u * 4);
}

// --- The sound after an exact seek -------------------------------------------

// Key pictures at 0 and 10 s only: an exact seek to 11 s decodes a second of
// sound that must not be played, or the pictures after the target wait for
// the audio clock to come from 10 s.
TEST_F(PlayerTest, AnExactSeekWhilePlayingGoesOnAtTheTargetAtOnce)
{
    ASSERT_TRUE(player->Open(ClipPath(PlayerClip::LongGop), &sink, false));
    ASSERT_TRUE(RunUntil([&] { return player->CurrentPTS() > 300000; }, 10s));
    const int64_t start = av_gettime_relative();
    player->Seek(kSeekExact, false, 11000000);
    // The first picture shown after the seek call at or past pts (Pts -1: none yet).
    auto after = [&](int64_t pts) {
        for (const TShown& s : Pictures(sink))
            if (s.WallTime > start && s.Pts >= pts) return s;
        TShown none;
        none.Pts = -1;
        return none;
    };
    ASSERT_TRUE(RunUntil([&] { return after(5000000).Pts >= 0; }, 10s));
    const TShown first = after(5000000);
    ASSERT_TRUE(RunUntil([&] { return after(12000000).Pts >= 0; }, 10s));
    const TShown second = after(12000000);
    player->Stop(true);
    const double firstMs = (first.WallTime - start) / 1000.0;
    const double paceMs = (second.WallTime - first.WallTime) / 1000.0;
    std::printf("first picture %.3f s after %.0f ms; 12 s shown %.0f ms later\n", first.Pts / 1e6, firstMs, paceMs);
    EXPECT_NEAR(first.Pts / 1e6, 11.0, 0.040);
    EXPECT_LE(firstMs, 1500.0);
    // A second of pictures plays in about a second, not in two.
    EXPECT_LE(paceMs, 1500.0);
}

}  // namespace
}  // namespace quorvia::test
